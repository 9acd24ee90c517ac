#include "platform/terminal_restore.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/fd_write.hpp"

namespace km7 {
namespace {

// Plain data only: the signal handler reads it.
volatile std::sig_atomic_t modesSaved = 0;
int modesFd = -1;
termios savedModes{};

volatile std::sig_atomic_t screenArmed = 0;
int screenFd = -1;
char screenBytes[64];
std::size_t screenLength = 0;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL, SIGABRT, SIGPIPE};

void OnFatalSignal(int signal) {
    int savedErrno = errno;
    RestoreTerminal();
    errno = savedErrno;
    // The handler is back to the default action (SA_RESETHAND): the signal ends the process as
    // it would have, once this handler returns.
    std::raise(signal);
}

// Once, at the first thing there is to restore.
void WatchForTheWayOut() {
    static bool watching = false;
    if (watching) {
        return;
    }
    watching = true;
    std::atexit(RestoreTerminal);
    for (int signal : kFatalSignals) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) {
            continue;  // ignored on purpose (nohup): leave it so
        }
        struct sigaction action {};
        action.sa_handler = OnFatalSignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void RememberTerminalModes(int fd, const termios& modes) {
    modesFd = fd;
    savedModes = modes;
    modesSaved = 1;
    WatchForTheWayOut();
}

void RememberScreenRestore(int fd, std::string_view sequence) {
    screenFd = fd;
    screenLength = std::min(sequence.size(), sizeof screenBytes - 1);
    std::memcpy(screenBytes, sequence.data(), screenLength);
    screenArmed = 1;
    WatchForTheWayOut();
}

void ForgetScreenRestore() { screenArmed = 0; }

void RestoreTerminal() {
    if (screenArmed != 0) {
        screenArmed = 0;
        WriteAll(screenFd, screenBytes, screenLength);
    }
    if (modesSaved != 0) {
        modesSaved = 0;
        // TCSAFLUSH: keys typed during the run were meant for the program, not the shell.
        tcsetattr(modesFd, TCSAFLUSH, &savedModes);
    }
}

}  // namespace km7
