// The signal hold as the user meets it: km7-sim updating a simulated drive in real time on a
// terminal that is its controlling terminal. Ctrl-C typed and any held signal sent in the
// middle of programming do not end the update before the drive has left flash mode; the run
// ends with its own status, the terminal comes back, and then the held signal is named. The
// test waits for states, never for a time: it stops the run (SIGSTOP, which nothing holds) as
// soon as programming shows, and sends the signal while the run is known to be stopped there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/terminal_renderer.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7 {
namespace {

// One window of `dataBytes` of data and the identity, the rest erased: programming takes a
// fraction of a second in real time, the whole run (forced position, no scan) a few seconds.
void WriteSmallImage(const std::string& path, std::size_t dataBytes) {
    test::TestImage image(1);
    std::fill(image.Bytes().begin() + static_cast<std::ptrdiff_t>(dataBytes), image.Bytes().end(),
              0xFF);
    image.PlaceIdentity(0x4000, test::Identity{});
    image.WriteBinary(path);
}

struct SentSignal {
    int number;
    std::string name;
};

void PrintTo(const SentSignal& sent, std::ostream* os) { *os << sent.name; }

class SignalHoldSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::TempPath("update");
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Large enough for the mirrored screen.
        if (!terminal_.Open(80, 25)) {
            GTEST_SKIP() << "no pseudo-terminals on this machine";
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // km7-sim on a terminal that shows the screen.
    pid_t Start(const std::vector<std::string>& args) {
        return terminal_.Start("km7-sim", args, dir_, "xterm");
    }

    std::string dir_;
    test::PtySession terminal_;
};

class HeldSignalSimTest : public SignalHoldSimTest,
                          public ::testing::WithParamInterface<SentSignal> {
protected:
    // Starts an update and stops it once programming shows. False when the run ended first
    // (it was quicker than the test could look): then a larger image is tried.
    bool StartAndStopWhileProgramming(pid_t* pid) {
        for (std::size_t dataBytes = 0x2000; dataBytes <= 0x8000; dataBytes *= 2) {
            terminal_.Output().clear();
            WriteSmallImage(dir_ + "/FW.KBN", dataBytes);
            *pid = Start({"--realtime", "--speed", "3", "--report", "report.txt", "--flash-out",
                          "flash.bin", "FW", "1", "b"});
            int wstatus = 0;
            // The percentage line appears once the window is erased: the drive is in flash mode.
            if (*pid > 0 && terminal_.ReadUntil(*pid, "Updating", &wstatus) &&
                kill(*pid, SIGSTOP) == 0 && waitpid(*pid, &wstatus, WUNTRACED) == *pid &&
                WIFSTOPPED(wstatus)) {
                return true;
            }
            terminal_.ReadUntil(*pid, "", &wstatus);  // ended before it could be stopped
        }
        return false;
    }
};

TEST_P(HeldSignalSimTest, SentInTheMiddleOfARealtimeUpdateItWaitsUntilFlashModeIsLeft) {
    const SentSignal& sent = GetParam();
    pid_t pid = 0;
    ASSERT_TRUE(StartAndStopWhileProgramming(&pid)) << testing::PrintToString(terminal_.Output());
    ASSERT_EQ(write(terminal_.Master(), "\x03", 1), 1);  // Ctrl-C: a key, not a signal
    // SIGCONT throws away a stop signal that waits, held or not: those three go right after
    // it, while the rest of the programming still takes the run's paced real time.
    const bool stops = sent.number == SIGTSTP || sent.number == SIGTTIN || sent.number == SIGTTOU;
    if (!stops) {
        ASSERT_EQ(kill(pid, sent.number), 0);
    }
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    if (stops) {
        ASSERT_EQ(kill(pid, sent.number), 0);
    }
    int wstatus = 0;
    EXPECT_FALSE(terminal_.ReadUntil(pid, "", &wstatus));

    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    std::string report = test::ReadFileBytes(dir_ + "/report.txt");
    EXPECT_NE(report.find("exit=0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("flash_mode_at_exit=0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("violations=0\n"), std::string::npos) << report;
    std::string image = test::ReadFileBytes(dir_ + "/FW.KBN");
    std::string flash = test::ReadFileBytes(dir_ + "/flash.bin");
    EXPECT_EQ(flash.substr(0, image.size()), image) << "the flash differs from the image";

    // The terminal is back before the notice, which names the signal alone.
    std::size_t left = terminal_.Output().rfind(TerminalRenderer::LeaveSequence());
    std::size_t notice = terminal_.Output().find("km7-sim: signal " + sent.name +
                                                 " came during the update and was held until");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(notice, std::string::npos) << testing::PrintToString(terminal_.Output());
    EXPECT_LT(left, notice);
    EXPECT_TRUE(terminal_.ModesAreBack());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, HeldSignalSimTest,
    ::testing::Values(SentSignal{SIGTERM, "SIGTERM"}, SentSignal{SIGINT, "SIGINT"},
                      SentSignal{SIGQUIT, "SIGQUIT"}, SentSignal{SIGHUP, "SIGHUP"},
                      SentSignal{SIGTSTP, "SIGTSTP"}, SentSignal{SIGUSR1, "SIGUSR1"},
                      SentSignal{SIGUSR2, "SIGUSR2"}, SentSignal{SIGALRM, "SIGALRM"},
                      SentSignal{SIGVTALRM, "SIGVTALRM"}, SentSignal{SIGPROF, "SIGPROF"},
                      SentSignal{SIGXCPU, "SIGXCPU"}, SentSignal{SIGXFSZ, "SIGXFSZ"},
                      SentSignal{SIGIO, "SIGIO"}, SentSignal{SIGPWR, "SIGPWR"},
                      SentSignal{SIGTTIN, "SIGTTIN"}, SentSignal{SIGTTOU, "SIGTTOU"},
                      SentSignal{SIGRTMIN + 2, "SIGRTMIN+2"}),
    [](const ::testing::TestParamInfo<SentSignal>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '+', '_');
        return name;
    });

}  // namespace
}  // namespace km7
