// The signal hold, each case in a child process of its own (a held signal stays blocked until
// the process ends): from the first port cycle on, the signals that would cut an update short
// do not end the run, which ends with its own status and names them afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/exit.hpp"
#include "platform/recording_bus.hpp"
#include "platform/signal_hold.hpp"

namespace km7 {
namespace {

struct HeldCase {
    int signal;
    std::string name;
};

// Every signal whose default action ends or stops the process and that a program can block,
// but the program's own faults.
const HeldCase kHeld[] = {
    {SIGINT, "SIGINT"},           {SIGQUIT, "SIGQUIT"},
    {SIGTERM, "SIGTERM"},         {SIGHUP, "SIGHUP"},
    {SIGTSTP, "SIGTSTP"},         {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"},         {SIGALRM, "SIGALRM"},
    {SIGVTALRM, "SIGVTALRM"},     {SIGPROF, "SIGPROF"},
    {SIGXCPU, "SIGXCPU"},         {SIGXFSZ, "SIGXFSZ"},
    {SIGPOLL, "SIGIO"},           {SIGPWR, "SIGPWR"},
    {SIGTTIN, "SIGTTIN"},         {SIGTTOU, "SIGTTOU"},
    {SIGSTKFLT, "SIGSTKFLT"},     {SIGRTMIN, "SIGRTMIN+0"},
    {SIGRTMIN + 3, "SIGRTMIN+3"}, {SIGRTMAX, "SIGRTMIN+" + std::to_string(SIGRTMAX - SIGRTMIN)},
};

// A run through the holding bus: one cycle, the signals, one more cycle, then the end.
[[noreturn]] void CycleRaiseAndEnd(std::initializer_list<int> signals, int status) {
    ClearExitActions();
    RecordingBus recording;
    SignalHoldingBus bus(recording);
    bus.WriteByte(0x1F2, 0x88);
    for (int signal : signals) {
        std::raise(signal);
    }
    bus.ReadByte(0x1F7);
    if (recording.Events().size() != 2) {
        std::fputs("cycles lost\n", stderr);
    }
    ProgramExit(status);
}

TEST(SignalHoldDeathTest, EachHeldSignalLetsTheRunEndWithItsOwnStatusAndIsNamed) {
    for (const HeldCase& held : kHeld) {
        SCOPED_TRACE(held.name);
        std::string name = held.name;
        if (const std::size_t plus = name.find('+'); plus != std::string::npos) {
            name.replace(plus, 1, "\\+");
        }
        EXPECT_EXIT(CycleRaiseAndEnd({held.signal}, 0xF6), ::testing::ExitedWithCode(0xF6),
                    "^km7: signal " + name +
                        " came during the update and was held until its end: an update cut "
                        "short leaves a drive that does not start.\n$");
    }
}

TEST(SignalHoldDeathTest, SeveralHeldSignalsAreNamedOnceEach) {
    EXPECT_EXIT(CycleRaiseAndEnd({SIGTERM, SIGINT, SIGTERM, SIGHUP}, 0),
                ::testing::ExitedWithCode(0),
                "^km7: signals SIGINT, SIGTERM, SIGHUP came during the update and were held "
                "until its end");
    EXPECT_EXIT(CycleRaiseAndEnd({SIGRTMIN + 1, SIGTTOU, SIGUSR1}, 0), ::testing::ExitedWithCode(0),
                "^km7: signals SIGUSR1, SIGTTOU, SIGRTMIN\\+1 came during the update");
}

// A closed output (km7 ... | true) neither ends the run nor changes its status, before the
// first cycle or after it.
TEST(SignalHoldDeathTest, AClosedOutputNeverChangesTheStatus) {
    EXPECT_EXIT(
        {
            IgnoreClosedOutput();
            std::raise(SIGPIPE);
            CycleRaiseAndEnd({SIGPIPE}, 0xF6);
        },
        ::testing::ExitedWithCode(0xF6), "^$");
}

TEST(SignalHoldDeathTest, NoSignalNoNotice) {
    EXPECT_EXIT(CycleRaiseAndEnd({}, 3), ::testing::ExitedWithCode(3), "^$");
}

TEST(SignalHoldDeathTest, BeforeTheFirstCycleNothingIsHeld) {
    EXPECT_EXIT(
        {
            RecordingBus recording;
            SignalHoldingBus bus(recording);
            std::raise(SIGTERM);
            ProgramExit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(SignalHoldDeathTest, FatalFaultsAreNotHeld) {
    // Only the signals that someone sends are held; a crash still ends the run.
    EXPECT_EXIT(
        {
            RecordingBus recording;
            SignalHoldingBus bus(recording);
            bus.ReadByte(0x1F7);
            std::raise(SIGABRT);
            ProgramExit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace km7

namespace km7 {
namespace {

// Installed as the port bus, the holding bus passes its place to the drive's bus at the
// first cycle, so that the rest of the update costs nothing extra; the signals stay held.
[[noreturn]] void InstalledHoldStepsAside() {
    ClearExitActions();
    RecordingBus recording;
    SignalHoldingBus bus(recording);
    InstallPortBus(&bus);
    inportb(0x1F7);
    if (InstalledPortBus() != &recording) {
        std::fputs("still in the way\n", stderr);
    }
    outportb(0x1F2, 0x88);
    std::raise(SIGTERM);
    if (recording.Events().size() != 2) {
        std::fputs("cycles lost\n", stderr);
    }
    ProgramExit(5);
}

TEST(SignalHoldDeathTest, InstalledHoldStepsAsideAfterTheFirstCycle) {
    EXPECT_EXIT(InstalledHoldStepsAside(), ::testing::ExitedWithCode(5),
                "^km7: signal SIGTERM came during the update and was held until its end");
}

}  // namespace
}  // namespace km7
