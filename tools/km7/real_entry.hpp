// The process entry of km7 on the PC's own IDE ports. The machine's port instructions are a
// parameter: the tool passes the native ones, tests pass a fake set, so that every way through
// the entry can be run without coming near a real port.
#pragma once

#include <cstdio>
#include <optional>

#include "drive/guard_word.hpp"
#include "driver/command_line.hpp"
#include "driver/program.hpp"
#include "platform/clock.hpp"
#include "platform/exit.hpp"
#include "platform/front_end.hpp"
#include "platform/ports.hpp"
#include "platform/signal_hold.hpp"
#include "platform/x86_port_bus.hpp"

namespace km7::realtool {

// A missing or malformed KM7_GUARD: the update cannot send its upgrade packet.
inline constexpr int kGuardRefusedStatus = 1;

[[noreturn]] inline void RunOnRealPorts(int argc, char** argv, const char* guardSetting,
                                        const PortInstructions* instructions) {
    // The command line decides first: the usage text needs neither the setting nor the ports.
    // An update without a usable guard word ends here, before the screen and any port.
    if (fgChkUsage(argc, argv)) {
        std::optional<WORD> guard = ParseGuardWord(guardSetting);
        if (!guard) {
            std::fputs(guardSetting == nullptr ? "km7: KM7_GUARD is not set.\n"
                                               : "km7: KM7_GUARD is not a hex word.\n",
                       stderr);
            std::fputs(
                "km7: it must hold the guard word of the drive's upgrade packet, one to four "
                "hex digits with or without 0x (see docs/hardware.md). Nothing was written to "
                "any port.\n",
                stderr);
            ProgramExit(kGuardRefusedStatus);
        }
        SetGuardWord(*guard);
    }

    StartConsoleFrontEnd({});
    InstallClock(nullptr);  // the real clock: delays sleep on CLOCK_MONOTONIC
    // Access is asked for at the first cycle; the signals are held from then on.
    static X86PortBus ports(instructions);
    static SignalHoldingBus held(ports);
    InstallPortBus(&held);
    km7::main(argc, argv);
}

}  // namespace km7::realtool
