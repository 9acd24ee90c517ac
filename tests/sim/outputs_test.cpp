// What a run leaves behind: the port trace, the virtual time, the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "tests/sim/sim_host.hpp"

namespace km7::sim::test {
namespace {

// Formats the events held in the simulator's memory; with a sink installed this list stays empty.
std::vector<std::string> TraceLines(const Simulator& sim) {
    std::vector<std::string> lines;
    for (const TraceEvent& event : sim.Trace()) {
        lines.push_back(FormatTraceEvent(event));
    }
    return lines;
}

TEST(Trace, RecordsEveryCycleDelayAndKeyInOrder) {
    SimConfig config;
    config.recordTrace = true;
    SimRun run(config);
    outportb(0x1F6, 0xA0);
    outportb(0x1F7, 0x08);
    inportb(0x3F6);
    // The reset leaves the drive busy, so the first alternate status read gives 80. Five virtual
    // milliseconds later the same read gives 00, which shows that delays move the drive's state.
    delay(5);
    inportb(0x3F6);
    outport(0x1F0, 0x0012);  // no packet asked for: a violation, and traced all the same
    inport(0x170);
    run.sim.RecordKey();
    // A cycle shows its direction and width, then the port and value in hexadecimal. Delays and
    // keys stand between the cycles at the point where they happened.
    const std::vector<std::string> expected{"W8 1F6 A0", "W8 1F7 08",    "R8 3F6 80",    "D 5",
                                            "R8 3F6 00", "W16 1F0 0012", "R16 170 FFFF", "K"};
    EXPECT_EQ(TraceLines(run.sim), expected);
}

TEST(Trace, GoesToItsSinkEventByEventInsteadOfMemory) {
    // The configuration keeps a pointer to the sink, so the sink is declared before the run and
    // outlives it.
    struct Lines final : TraceSink {
        void Record(const TraceEvent& event) override { text.push_back(FormatTraceEvent(event)); }
        std::vector<std::string> text;
    } sink;
    SimConfig config;
    config.recordTrace = true;
    config.traceSink = &sink;
    SimRun run(config);
    outportb(0x1F6, 0xA0);
    EXPECT_EQ(sink.text, std::vector<std::string>{"W8 1F6 A0"});  // as it happens
    delay(2);
    inportb(0x1F7);
    run.sim.RecordKey();
    EXPECT_EQ(sink.text, (std::vector<std::string>{"W8 1F6 A0", "D 2", "R8 1F7 00", "K"}));
    // An event goes either to the sink or to memory, not to both.
    EXPECT_TRUE(run.sim.Trace().empty());
}

TEST(Trace, StaysEmptyWhenNotAskedFor) {
    SimRun run({});
    outportb(0x1F6, 0xA0);
    delay(5);
    run.sim.RecordKey();
    EXPECT_TRUE(run.sim.Trace().empty());
}

TEST(VirtualTime, EveryCycleCostsItsTimeAndDelaysAddTheirMilliseconds) {
    SimConfig config;
    config.cycleMicros = 3;
    SimRun run(config);
    for (int i = 0; i < 10; ++i) {
        inportb(0x1F7);
    }
    delay(7);
    EXPECT_EQ(run.sim.PortCycles(), 10u);
    // Ten cycles at 3 microseconds make 30, and delay(7) adds 7000, so the clock stands at 7030.
    EXPECT_EQ(run.sim.VirtualMicros(), 10u * 3 + 7000);
    EXPECT_EQ(NowMicros(), run.sim.VirtualMicros());  // the installed clock is the virtual one
}

TEST(Report, CarriesTheRunsCountsFaultsAndViolations) {
    SimConfig config;
    // The report counts faults that took effect, not the configured number. One erase gives
    // erase-fail=1 although 2 is configured, and stop-error is listed with 0 because it never
    // struck.
    config.faults = {{FaultKind::kStopError, 1}, {FaultKind::kEraseFail, 2}};
    FlashModeRun run(config);
    run.flash.SectorErase(0x1000);
    run.flash.WaitToggle(0);
    run.flash.ProgramByte(0x1000, 0x55);
    // Port 0x1234 lies on neither channel, which makes this the run's one violation. Its number is
    // taken at once, while it is still the latest cycle.
    inportb(0x1234);
    const std::uint64_t violationCycle = run.sim.PortCycles();
    const std::string report = run.sim.Report(247);
    // The closing newline pins a value's end: without it \"violations=1\" would also match 10. The
    // violation line has none because only the start of its text is checked.
    const std::string expectedLines[] = {
        "exit=247\n",
        "port_cycles=" + std::to_string(run.sim.PortCycles()) + "\n",
        "virtual_us=" + std::to_string(run.sim.VirtualMicros()) + "\n",
        "violations=1\n",
        "flash_mode_at_exit=1\n",
        "erases=1\n",
        "programs=1\n",
        "ignored_commands=0\n",
        "fault_erase-fail=1\n",
        "fault_stop-error=0\n",
        "violation=" + std::to_string(violationCycle) + " 8-bit read of port 0x1234",
    };
    // The lines are searched for one by one, so their order in the report is not tested.
    for (const std::string& line : expectedLines) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
    // A fault kind that was not configured gets no line at all, not even a zero.
    EXPECT_EQ(report.find("fault_page-fail"), std::string::npos) << report;
}

TEST(Report, FlashModeAtExitIsZeroOnceTheDriveHasLeftIt) {
    FlashModeRun run({});
    // A temporary host will do, since the drive's mode lives in the simulator and not in the host
    // object.
    AtapiHost().LeaveCommand();
    EXPECT_NE(run.sim.Report(0).find("flash_mode_at_exit=0\n"), std::string::npos);
}

TEST(InstallSimulator, PutsThePreviousBusAndClockBack) {
    PortBus* before = InstalledPortBus();
    Clock* clockBefore = &InstalledClock();
    {
        // The inner scope matters: leaving it destroys the run, and that must restore both
        // pointers saved above.
        SimRun run({});
        EXPECT_EQ(InstalledPortBus(), &run.sim.Bus());
        EXPECT_EQ(&InstalledClock(), &run.sim.Clock());
    }
    EXPECT_EQ(InstalledPortBus(), before);
    EXPECT_EQ(&InstalledClock(), clockBefore);
}

}  // namespace
}  // namespace km7::sim::test
