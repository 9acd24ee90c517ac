/*
 * Runs a tool on the slave side of a pseudo-terminal while the test holds the master side. Open
 * creates the pair and records the modes, Start forks the tool onto the slave, and ReadUntil
 * gathers output and reaps the process. ModesAreBack then compares the slave's modes with the
 * recorded ones. Open has to succeed before Start, and ended_ and status_ describe just the latest
 * process started.
 */
#include "tests/support/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace km7::test {
namespace {

constexpr int kDeadlineMs = 60000;

}  // namespace

PtySession::~PtySession() {
    if (master_ >= 0) {
        close(master_);
    }
}

bool PtySession::Open(int columns, int rows) {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process
    // itself.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        return false;
    }
    slaveName_ = ptsname(master_);
    int slave = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        return false;
    }
    termios modes{};
    tcgetattr(slave, &modes);
    modes.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(slave, TCSANOW, &modes);
    // The modes are read back after the change, so the later comparison is with what the terminal
    // really took on.
    tcgetattr(slave, &original_);
    close(slave);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    return ioctl(master_, TIOCSWINSZ, &size) == 0;
}

pid_t PtySession::Start(const std::string& tool, const std::vector<std::string>& args,
                        const std::string& dir, const char* term) {
    std::string path = std::string(KM7_BUILD_DIR) + "/" + tool;
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    ended_ = false;
    pid_t pid = fork();
    if (pid == 0) {
        // A process can take a controlling terminal only as leader of a session that has none, so
        // setsid comes before TIOCSCTTY.
        setsid();
        int slave = open(slaveName_.c_str(), O_RDWR);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        if (term != nullptr) {
            setenv("TERM", term, 1);
        } else {
            unsetenv("TERM");
        }
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> pointers;
        for (std::string& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        execv(path.c_str(), pointers.data());
        // Reached only if execv fails. _exit ends the child without running the exit handlers or
        // flushing the stdio buffers it copied from the test.
        _exit(127);
    }
    return pid;
}

bool PtySession::ReadUntil(pid_t pid, const std::string& until, int* wstatus) {
    // A bound in time, not in turns: until the child has opened the terminal, poll returns at
    // once (the master sees a hang-up), and counted turns would run out in moments and kill a
    // run that has only begun, leaving the terminal in raw mode.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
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
        // The search covers all output gathered so far, so text left from an earlier call matches
        // at once unless the caller has cleared Output().
        if (!until.empty() && output_.find(until) != std::string::npos) {
            return true;
        }
        if (!ended_) {
            // The exit is noted in one turn and acted on in a later one, when a read brings
            // nothing, so the tool's last output is still collected. Keeping ended_ also stops a
            // later call from waiting for a process already reaped.
            ended_ = waitpid(pid, &status_, WNOHANG) == pid;
        } else if (n <= 0) {
            *wstatus = status_;
            return false;  // gone, and nothing more to read
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, wstatus, 0);
    ended_ = true;
    // Stored so that a later call reports the same status.
    status_ = *wstatus;
    return false;
}

::testing::AssertionResult PtySession::ModesAreBack() const {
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

}  // namespace km7::test
