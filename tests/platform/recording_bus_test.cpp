// The scripted, recording bus: every cycle in order, in the port-trace format, and reads
// answered from the script, then the responder, then the default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/ports.hpp"
#include "platform/recording_bus.hpp"

namespace km7 {
namespace {

// Puts a recording bus and a virtual clock in the place of the installed ones, so that the port
// functions and delay() in the tests reach these two objects. The previous pair is kept and put
// back in TearDown, before the members are destroyed; otherwise the installed pointers would
// dangle in later tests.
class RecordingBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousBus_ = InstallPortBus(&bus_);
        previousClock_ = InstallClock(&clock_);
        // Delays go into the same event list as the port cycles, which lets a test check their
        // order against each other.
        bus_.RecordDelays(clock_);
    }
    void TearDown() override {
        InstallPortBus(previousBus_);
        InstallClock(previousClock_);
    }

    RecordingBus bus_;
    VirtualClock clock_;
    PortBus* previousBus_ = nullptr;
    Clock* previousClock_ = nullptr;
};

TEST_F(RecordingBusTest, RecordsEveryCycleAndDelayInOrderAsTraceLines) {
    bus_.Script(0x1F7, {0x70});
    bus_.Script(0x1F0, {0x1234});
    outportb(0x1F2, 0x88);
    EXPECT_EQ(inportb(0x1F7), 0x70);
    outport(0x1F0, 0x0012);
    EXPECT_EQ(inport(0x1F0), 0x1234);
    delay(1000);
    // Nothing is scripted for this port and no responder is set, so the read gets the initial
    // default, FF.
    EXPECT_EQ(inportb(0x3F6), 0xFF);
    EXPECT_EQ(bus_.TraceLines(), (std::vector<std::string>{"W8 1F2 88", "R8 1F7 70", "W16 1F0 0012",
                                                           "R16 1F0 1234", "D 1000", "R8 3F6 FF"}));
}

TEST_F(RecordingBusTest, ReadsTakeTheScriptThenTheResponderThenTheDefault) {
    bus_.Script(0x177, {0x80, 0x58});
    // Repeated values queue up behind those already scripted for the port: 80, 58, D0, D0. The
    // fifth read finds the queue empty and falls through to the default.
    bus_.ScriptRepeated(0x177, 0xD0, 2);
    EXPECT_EQ(inportb(0x177), 0x80);
    EXPECT_EQ(inportb(0x177), 0x58);
    EXPECT_EQ(inportb(0x177), 0xD0);
    EXPECT_EQ(inportb(0x177), 0xD0);
    bus_.SetDefault(0x00);
    EXPECT_EQ(inportb(0x177), 0x00);
    std::vector<std::pair<WORD, bool>> asked;
    // The flag tells the responder the width of the read, true for 16 bits. The default is still
    // 00 here, so the answers 41 and BEEF show that the responder comes before it.
    bus_.SetResponder([&asked](WORD port, bool word) -> WORD {
        asked.emplace_back(port, word);
        return word ? 0xBEEF : 0x41;
    });
    EXPECT_EQ(inportb(0x173), 0x41);
    EXPECT_EQ(inport(0x170), 0xBEEF);
    EXPECT_EQ(asked, (std::vector<std::pair<WORD, bool>>{{0x173, false}, {0x170, true}}));
}

TEST_F(RecordingBusTest, ClearForgetsTheRecordedEvents) {
    outportb(0x1F6, 0xA0);
    bus_.Clear();
    outportb(0x1F7, 0x08);
    EXPECT_EQ(bus_.Events(), (std::vector<TraceEvent>{{TraceKind::kWrite8, 0x1F7, 0x08}}));
}

TEST(TraceFormatTest, EachKindOfEventHasItsLine) {
    EXPECT_EQ(FormatTraceEvent({TraceKind::kWrite8, 0x171, 0x03}), "W8 171 03");
    EXPECT_EQ(FormatTraceEvent({TraceKind::kRead8, 0x376, 0xD0}), "R8 376 D0");
    // Values are padded to the width of the cycle, so A in a 16-bit write becomes 000A. Delays are
    // in decimal and show no port.
    EXPECT_EQ(FormatTraceEvent({TraceKind::kWrite16, 0x1F0, 0xA}), "W16 1F0 000A");
    EXPECT_EQ(FormatTraceEvent({TraceKind::kRead16, 0x170, 0xFFFF}), "R16 170 FFFF");
    EXPECT_EQ(FormatTraceEvent({TraceKind::kDelay, 0, 5}), "D 5");
    EXPECT_EQ(FormatTraceEvent({TraceKind::kKey, 0, 0}), "K");
}

}  // namespace
}  // namespace km7
