// An update cut short leaves a drive whose flash holds half a firmware. Every signal that would
// end or stop the process in the middle of one and that a program can block is therefore held
// from the first port cycle, when the drive may be put into flash mode, until the process
// ends, after the drive has left flash mode: they stay blocked, the run goes on and ends with
// its own status, and once the terminal is back the held ones are named on standard error.
// Keys are not signals here: the raw terminal delivers Ctrl-C and Ctrl-Z to the program as
// keys. SIGKILL and SIGSTOP cannot be held by any program; the faults of the program itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT) are not held either. SIGPIPE is
// not held but ignored, for the whole run: a closed output never changes the status.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "platform/ports.hpp"

namespace km7 {

struct HeldSignal {
    int number;
    const char* name;
};

// The named signals; the real-time ones (SIGRTMIN to SIGRTMAX) are held as well.
inline constexpr HeldSignal kHeldSignals[] = {
    {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},
    {SIGTSTP, "SIGTSTP"},     {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
    {SIGIO, "SIGIO"},         {SIGPWR, "SIGPWR"},   {SIGTTIN, "SIGTTIN"}, {SIGTTOU, "SIGTTOU"},
    {SIGSTKFLT, "SIGSTKFLT"},
};

// Every held signal: the named ones in their order, then the real-time ones.
std::vector<int> HeldSignalNumbers();

// The name the notice gives `signal` ("SIGUSR1", "SIGRTMIN+3").
std::string HeldSignalName(int signal);

// SIGPIPE ignored from now on, before anything is written.
void IgnoreClosedOutput();

// Blocks the held signals from now to the end of the process. The first call also adds the
// exit action that names the ones that came; later calls do nothing more.
void HoldSignalsUntilExit();

// The held signals that came and wait, in the order of HeldSignalNumbers.
std::vector<int> WaitingHeldSignals();

// "km7: signal SIGTERM came during the update and was held ...", one line, with the tool's
// name; empty for none.
std::string HeldSignalsNotice(const std::vector<int>& signals);

// Passes every cycle on to `inner`; the signals are held from the first one on. Installed as
// the port bus, it hands that place to `inner` at the first cycle.
class SignalHoldingBus final : public PortBus {
public:
    explicit SignalHoldingBus(PortBus& inner) : inner_(inner) {}

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;

private:
    PortBus& Hold();

    PortBus& inner_;
    bool holding_ = false;
};

}  // namespace km7
