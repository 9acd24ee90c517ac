#include "platform/terminal_restore.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/fd_write.hpp"
#include "platform/signal_hold.hpp"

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

// Every catchable way out by a signal: the faults, and the held signals that end a process
// (before the hold begins, and should it never begin). The stop signals only pause it.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

bool StopsOnly(int signal) { return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU; }

std::vector<int> FatalSignals() {
    std::vector<int> signals(std::begin(kFaultSignals), std::end(kFaultSignals));
    for (int signal : HeldSignalNumbers()) {
        if (!StopsOnly(signal)) {
            signals.push_back(signal);
        }
    }
    return signals;
}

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
    for (int signal : FatalSignals()) {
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
