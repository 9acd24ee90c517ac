#include "platform/signal_hold.hpp"

#include <cstdio>

#include "platform/exit.hpp"
#include "platform/tool_name.hpp"

namespace km7 {
namespace {

void PrintNotice(int) {
    std::string notice = HeldSignalsNotice(WaitingHeldSignals());
    std::fputs(notice.c_str(), stderr);
}

}  // namespace

std::vector<int> HeldSignalNumbers() {
    std::vector<int> numbers;
    for (const HeldSignal& held : kHeldSignals) {
        numbers.push_back(held.number);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        numbers.push_back(signal);
    }
    return numbers;
}

std::string HeldSignalName(int signal) {
    for (const HeldSignal& held : kHeldSignals) {
        if (held.number == signal) {
            return held.name;
        }
    }
    return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
}

void IgnoreClosedOutput() { std::signal(SIGPIPE, SIG_IGN); }

void HoldSignalsUntilExit() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : HeldSignalNumbers()) {
        sigaddset(&held, signal);
    }
    // Blocked, not caught: a held signal waits in the kernel, and the process ends with them
    // still blocked, so none of them is ever acted on.
    sigprocmask(SIG_BLOCK, &held, nullptr);
    static bool noticeAdded = false;
    if (!noticeAdded) {
        noticeAdded = true;
        AddExitAction(PrintNotice);
    }
}

std::vector<int> WaitingHeldSignals() {
    sigset_t waiting;
    sigemptyset(&waiting);
    sigpending(&waiting);
    std::vector<int> signals;
    for (int signal : HeldSignalNumbers()) {
        if (sigismember(&waiting, signal) == 1) {
            signals.push_back(signal);
        }
    }
    return signals;
}

std::string HeldSignalsNotice(const std::vector<int>& signals) {
    if (signals.empty()) {
        return "";
    }
    std::string names;
    for (int signal : signals) {
        names += names.empty() ? "" : ", ";
        names += HeldSignalName(signal);
    }
    bool one = signals.size() == 1;
    return std::string(ToolName()) + ": " + (one ? "signal " : "signals ") + names +
           " came during the update and " + (one ? "was" : "were") +
           " held until its end: an update cut short leaves a drive that does not start.\n";
}

PortBus& SignalHoldingBus::Hold() {
    if (!holding_) {
        holding_ = true;
        HoldSignalsUntilExit();
        // The hold lasts to the end of the process: once it has begun, this bus steps aside
        // and every later cycle goes straight to the drive, at no cost of its own.
        if (InstalledPortBus() == this) {
            InstallPortBus(&inner_);
        }
    }
    return inner_;
}

BYTE SignalHoldingBus::ReadByte(WORD port) { return Hold().ReadByte(port); }
void SignalHoldingBus::WriteByte(WORD port, BYTE value) { Hold().WriteByte(port, value); }
WORD SignalHoldingBus::ReadWord(WORD port) { return Hold().ReadWord(port); }
void SignalHoldingBus::WriteWord(WORD port, WORD value) { Hold().WriteWord(port, value); }

}  // namespace km7
