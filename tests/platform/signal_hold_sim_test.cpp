// The signal hold as the user meets it: km7-sim updating a simulated drive in real time on a
// terminal that is its controlling terminal. Ctrl-C typed and any held signal sent in the
// middle of programming do not end the update before the drive has left flash mode; the run
// ends with its own status, the terminal comes back, and then the held signal is named. The
// test waits for states, never for a time: it stops the run (SIGSTOP, which nothing holds) as
// soon as programming shows, and sends the signal while the run is known to be stopped there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/terminal_renderer.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7 {
namespace {

constexpr int kDeadlineMs = 60000;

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
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0) {
            GTEST_SKIP() << "no pseudo-terminals on this machine";
        }
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slaveName_ = ptsname(master_);
        int slave = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        // As a shell leaves it: line by line, echo, signal keys on.
        termios modes{};
        tcgetattr(slave, &modes);
        modes.c_lflag |= ICANON | ECHO | ISIG;
        tcsetattr(slave, TCSANOW, &modes);
        tcgetattr(slave, &original_);
        close(slave);
        // Large enough for the mirrored screen.
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        ioctl(master_, TIOCSWINSZ, &size);
    }
    void TearDown() override {
        if (master_ >= 0) {
            close(master_);
        }
        std::filesystem::remove_all(dir_);
    }

    // km7-sim in a session of its own, the terminal its controlling terminal.
    pid_t Start(const std::vector<std::string>& args) {
        std::string tool = std::string(KM7_BUILD_DIR) + "/km7-sim";
        std::vector<std::string> argv{tool};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            int slave = open(slaveName_.c_str(), O_RDWR);
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            setenv("TERM", "xterm", 1);  // a terminal that shows the screen
            if (chdir(dir_.c_str()) != 0) {
                _exit(126);
            }
            std::vector<char*> pointers;
            for (std::string& arg : argv) {
                pointers.push_back(arg.data());
            }
            pointers.push_back(nullptr);
            execv(tool.c_str(), pointers.data());
            _exit(127);
        }
        return pid;
    }

    // Reads the terminal until `until` shows (true), or until the process has ended and all
    // it wrote is read (false, `*wstatus` set).
    bool ReadUntil(pid_t pid, const std::string& until, int* wstatus) {
        bool ended = false;
        // A bound in time, not in turns: until the child has opened the terminal, poll
        // returns at once (the master sees a hang-up), and counted turns would run out in
        // moments and kill a run that has only begun, leaving the terminal in raw mode.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{master_, POLLIN, 0};
            ssize_t n = 0;
            if (poll(&ready, 1, 10) > 0) {
                char bytes[4096];
                n = read(master_, bytes, sizeof bytes);
                if (n > 0) {
                    output_.append(bytes, static_cast<std::size_t>(n));
                }
            }
            if (!until.empty() && output_.find(until) != std::string::npos) {
                return true;
            }
            if (!ended) {
                ended = waitpid(pid, wstatus, WNOHANG) == pid;
            } else if (n <= 0) {
                return false;  // gone, and nothing more to read
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, wstatus, 0);
        return false;
    }

    ::testing::AssertionResult ModesAreBack() {
        int slave = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
        termios now{};
        tcgetattr(slave, &now);
        close(slave);
        if (now.c_lflag != original_.c_lflag || now.c_iflag != original_.c_iflag ||
            now.c_cc[VMIN] != original_.c_cc[VMIN] || now.c_cc[VTIME] != original_.c_cc[VTIME]) {
            return ::testing::AssertionFailure() << "the terminal modes were not restored";
        }
        return ::testing::AssertionSuccess();
    }

    std::string dir_;
    int master_ = -1;
    std::string slaveName_;
    termios original_{};
    std::string output_;
};

class HeldSignalSimTest : public SignalHoldSimTest,
                          public ::testing::WithParamInterface<SentSignal> {
protected:
    // Starts an update and stops it once programming shows. False when the run ended first
    // (it was quicker than the test could look): then a larger image is tried.
    bool StartAndStopWhileProgramming(pid_t* pid) {
        for (std::size_t dataBytes = 0x2000; dataBytes <= 0x8000; dataBytes *= 2) {
            output_.clear();
            WriteSmallImage(dir_ + "/FW.KBN", dataBytes);
            *pid = Start({"--realtime", "--speed", "3", "--report", "report.txt", "--flash-out",
                          "flash.bin", "FW", "1", "b"});
            int wstatus = 0;
            // The percentage line appears once the window is erased: the drive is in flash mode.
            if (*pid > 0 && ReadUntil(*pid, "Updating", &wstatus) && kill(*pid, SIGSTOP) == 0 &&
                waitpid(*pid, &wstatus, WUNTRACED) == *pid && WIFSTOPPED(wstatus)) {
                return true;
            }
            ReadUntil(*pid, "", &wstatus);  // ended before it could be stopped
        }
        return false;
    }
};

TEST_P(HeldSignalSimTest, SentInTheMiddleOfARealtimeUpdateItWaitsUntilFlashModeIsLeft) {
    const SentSignal& sent = GetParam();
    pid_t pid = 0;
    ASSERT_TRUE(StartAndStopWhileProgramming(&pid)) << testing::PrintToString(output_);
    ASSERT_EQ(write(master_, "\x03", 1), 1);  // Ctrl-C: a key, not a signal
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
    EXPECT_FALSE(ReadUntil(pid, "", &wstatus));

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
    std::size_t left = output_.rfind(TerminalRenderer::LeaveSequence());
    std::size_t notice =
        output_.find("km7-sim: signal " + sent.name + " came during the update and was held until");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(notice, std::string::npos) << testing::PrintToString(output_);
    EXPECT_LT(left, notice);
    EXPECT_TRUE(ModesAreBack());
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
