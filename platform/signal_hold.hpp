// An update cut short leaves a drive whose flash holds half a firmware. The signals that would
// end or stop the process in the middle of one (SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP) are
// therefore held from the first port cycle, when the drive may be put into flash mode, until
// the process ends: they stay blocked, the run goes on and ends with its own status, and once
// the terminal is back the held ones are named on standard error. Keys are not signals here:
// the raw terminal delivers Ctrl-C and Ctrl-Z to the program as keys. SIGKILL and SIGSTOP
// cannot be held by any program.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "platform/ports.hpp"

namespace km7 {

inline constexpr int kHeldSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};

// Blocks the held signals from now to the end of the process. The first call also adds the
// exit action that names the ones that came; later calls do nothing more.
void HoldSignalsUntilExit();

// The held signals that came and wait, in the order of kHeldSignals.
std::vector<int> WaitingHeldSignals();

// "km7: SIGTERM came during the update and was held ...", one line; empty for none.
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
