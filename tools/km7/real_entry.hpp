// The process entry of km7 on the PC's own IDE ports. The machine's port instructions are a
// parameter: the tool passes the native ones, tests pass a fake set, so that every way through
// the entry can be run without coming near a real port.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "drive/guard_word.hpp"
#include "platform/clock.hpp"
#include "platform/exit.hpp"
#include "platform/front_end.hpp"
#include "platform/ports.hpp"
#include "platform/signal_hold.hpp"
#include "platform/x86_port_bus.hpp"
#include "program/program.hpp"
#include "tools/km7/help_text.hpp"
#include "ui/err_msg.hpp"

namespace km7::realtool {

// A missing or malformed KM7_GUARD: not set up, nothing done; told apart from the usage
// text's 1.
inline constexpr int kGuardRefusedStatus = 2;

// KM7_SCREEN=FILE: the final screen saved as a screen dump at exit, whatever the terminal
// shows; a log of the run takes it from there.
inline constexpr const char* kScreenDumpSetting = "KM7_SCREEN";

// A kernel driver holds the channel: the screen says "check the IDE port" (254), and the
// channel gets no cycle at all, the leave-flash-mode command of the error exit included.
[[noreturn]] inline void EndOnAClaimedChannel() {
    if (RunTidy* pRun = pRegisteredRunTidy()) {
        pRun->LeaveTheDriveAlone();
    }
    ErrMsg(ERR_IDE_CHECK);
}

[[noreturn]] inline void RunOnRealPorts(int argc, char** argv, const char* guardSetting,
                                        const PortInstructions* instructions) {
    IgnoreClosedOutput();
    // Help and version first, each as the whole command line (with more arguments the line is
    // the program's own): plain text, without the screen, the setting or any port.
    if (argc == 2) {
        if (const char* pcAnswer = AnswerFor(argv[1])) {
            std::fputs(pcAnswer, stdout);
            ProgramExit(0);
        }
    }
    // Then the command line, read once: a refused one and the usage text need neither the
    // setting nor the ports. An update without a usable guard word ends here, before the
    // screen and any port.
    CommandRequest request = ParseCommandLine(argc, argv);
    EndIfRefused(request);
    if (request.eKind != REQ_USAGE) {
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
        request.wGuard = *guard;
    }

    const char* pcDumpPath = std::getenv(kScreenDumpSetting);
    StartConsoleFrontEnd({.screenDumpPath = pcDumpPath != nullptr ? pcDumpPath : ""});
    InstallClock(nullptr);  // the real clock: delays sleep on CLOCK_MONOTONIC
    // Access is asked for at the first cycle, for the forced channel or the one of --channel
    // alone, or for both legacy ones; the signals are held from then on.
    const std::optional<DrivePosition> forced = ForcedPosition(request);
    const IdeChannel* pOnly = forced            ? &forced->channel
                              : request.channel ? &*request.channel
                                                : nullptr;
    static X86PortBus ports(instructions,
                            IdePortRangesFor(pOnly ? std::span(pOnly, 1)
                                                   : std::span<const IdeChannel>(kLegacyChannels)),
                            EndOnAClaimedChannel);
    static SignalHoldingBus held(ports);
    InstallPortBus(&held);
    RunRequest(request);
}

}  // namespace km7::realtool
