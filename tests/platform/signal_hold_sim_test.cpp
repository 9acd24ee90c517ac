// The signal hold as the user meets it: km7-sim updating a simulated drive in real time on a
// terminal that is its controlling terminal. Ctrl-C typed and SIGTERM sent in the middle of
// programming do not end the update before the drive has left flash mode; the run ends with
// its own status, the terminal comes back, and then the held SIGTERM is named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/terminal_renderer.hpp"
#include "tests/support/test_image.hpp"

namespace km7 {
namespace {

constexpr int kDeadlineMs = 60000;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One window of 2 KB of data and the identity, the rest erased: programming takes a fraction
// of a second in real time, the whole run (forced position, no scan) a few seconds.
void WriteSmallImage(const std::string& path) {
    test::TestImage image(1);
    std::fill(image.Bytes().begin() + 0x800, image.Bytes().end(), 0xFF);
    image.PlaceIdentity(0x1000, test::Identity{});
    image.WriteBinary(path);
}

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
        for (int waited = 0; waited < kDeadlineMs; waited += 10) {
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

TEST_F(SignalHoldSimTest, SigtermInTheMiddleOfARealtimeUpdateWaitsUntilFlashModeIsLeft) {
    WriteSmallImage(dir_ + "/FW.KBN");
    pid_t pid = Start({"--realtime", "--report", "report.txt", "FW", "1", "b"});
    ASSERT_GT(pid, 0);

    // The percentage line appears once the window is erased: the drive is in flash mode.
    int wstatus = 0;
    ASSERT_TRUE(ReadUntil(pid, "Updating", &wstatus)) << testing::PrintToString(output_);
    ASSERT_EQ(write(master_, "\x03", 1), 1);  // Ctrl-C: a key, not a signal
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_FALSE(ReadUntil(pid, "", &wstatus));

    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    std::string report = ReadAll(dir_ + "/report.txt");
    EXPECT_NE(report.find("exit=0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("flash_mode_at_exit=0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("violations=0\n"), std::string::npos) << report;

    // The terminal is back before the notice, which names SIGTERM alone.
    std::size_t left = output_.rfind(TerminalRenderer::LeaveSequence());
    std::size_t notice =
        output_.find("km7: signal SIGTERM came during the update and was held until its end");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(notice, std::string::npos) << testing::PrintToString(output_);
    EXPECT_LT(left, notice);
    EXPECT_TRUE(ModesAreBack());
}

}  // namespace
}  // namespace km7
