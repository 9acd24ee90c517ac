// Discovery at a forced position on the recording bus: the identity shown, the check for a
// drive already in flash mode, and the entry sequence cycle by cycle (reset, TEST UNIT READY,
// the STOP UNIT retries, the upgrade packet, the pause and the entry command).
#include <gtest/gtest.h>

#include "drive/atapi.hpp"
#include "drive/discovery.hpp"
#include "tests/drive/drive_bus_fixture.hpp"
#include "tests/support/legacy_position.hpp"
#include "ui/command_line.hpp"

namespace km7::test {
namespace {

class ForcedEntryTest : public DriveBusTest {
protected:
    void SetUp() override {
        DriveBusTest::SetUp();
        link._wGuard = 0xC3A5;
        forced_.bMode = 1;
        link._force = 1;
        link._bMode = 1;
        link._position = LegacyPosition(0x1F0, 0xA0);
    }
    // The command line's position 1, the primary master.
    CommandRequest forced_;
};

const Lines kReset = {W8(kDriveHead, 0xA0), W8(kStatus, 0x08)};
const Lines kFlashCheck = {W8(kDriveHead, 0xA0)};
const Lines kLeaveCommand = {W8(kSectorCount, 0x88), W8(kFeatures, 0x03), W8(kStatus, 0x81)};
const Lines kEntryCommand = {D(1000), W8(kSectorNumber, 0x2A), W8(kStatus, 0x80)};

// A packet command whose drive never asks for the packet (the status reads 0x70).
Lines UnrequestedPacket() {
    Lines lines = {R8(kAltStatus, 0x70)};
    lines += kPacket12;
    lines += Times(100, {R8(kStatus, 0x70), D(5)});
    lines += {R8(kStatus, 0x70)};
    return lines;
}

// A packet command to a prompt drive: idle, request and completion at the first poll.
Lines PromptPacket(WORD firstWord, BYTE finalStatus) {
    Lines lines = {R8(kAltStatus, 0x50)};
    lines += kPacket12;
    lines += {R8(kStatus, 0x58), W16(kData, firstWord)};
    lines += Times(5, {W16(kData, 0x0000)});
    lines += {R8(kAltStatus, 0x50), R8(kStatus, finalStatus)};
    return lines;
}

class StopRetryTest : public ForcedEntryTest, public ::testing::WithParamInterface<int> {};

// The first `stopErrors` STOP UNITs end with ERR. At most three go out, the second and third
// each followed by 20 ms; the upgrade packet follows whatever the last one gave.
TEST_P(StopRetryTest, EntrySequenceInOrder) {
    const int stopErrors = GetParam();
    const int stops = std::min(stopErrors, 2) + 1;
    const auto drive = InquiryData("KARVOLIN", "RW/DVD TRX-7310K", "1.20", "2003/02/14");

    ScriptAll(bus_, kAltStatus, {0x50, 0x50, 0x58, 0x50, 0x50, 0x50});
    ScriptAll(bus_, kStatus, {0x58, 0x50, 0x50, 0x58, 0x50});
    ScriptAll(bus_, kData, DataWords(drive));
    for (int stop = 1; stop <= stops; ++stop) {
        ScriptAll(bus_, kAltStatus, {0x50, 0x50});
        ScriptAll(bus_, kStatus, {0x58, static_cast<WORD>(stop <= stopErrors ? 0x51 : 0x50)});
    }
    ScriptAll(bus_, kAltStatus, {0x50});
    ScriptAll(bus_, kStatus, {0x58, 0x70});

    EXPECT_EQ(iInitIDE(link, forced_), 1);

    Lines expected = kReset;
    expected += {R8(kAltStatus, 0x50), R8(kAltStatus, 0x50), D(5)};
    expected += kPacketInquiry;
    expected += {R8(kAltStatus, 0x58), D(5)};
    expected += kInquiryWords;
    expected += {R8(kStatus, 0x58), D(20)};
    expected += DataReads(drive);
    expected += {R8(kStatus, 0x50)};
    expected += kFlashCheck;
    expected += {R8(kStatus, 0x50)};
    expected += kReset;
    expected += {R8(kAltStatus, 0x50)};
    expected += PromptPacket(0x0000, 0x50);
    for (int stop = 1; stop <= stops; ++stop) {
        expected += PromptPacket(0x001B, stop <= stopErrors ? 0x51 : 0x50);
        if (stop > 1) {
            expected += {D(20)};
        }
    }
    expected += {R8(kAltStatus, 0x50)};
    expected += kPacket12;
    expected += {R8(kStatus, 0x58), W16(kData, 0x00F4)};
    expected += Times(4, {W16(kData, 0x0000)});
    expected += {W16(kData, 0xC3A5)};
    expected += kEntryCommand;
    expected += {R8(kStatus, 0x70)};
    EXPECT_EQ(Trace(), expected);

    EXPECT_EQ(Text(26, 11, 11), "KARVOLIN   ");
    EXPECT_EQ(Text(26, 12, 16), "RW/DVD TRX-7310K");
    EXPECT_EQ(Text(13, 15, 4), "1.20");
    EXPECT_EQ(Text(13, 16, 10), "2003/02/14");
}

INSTANTIATE_TEST_SUITE_P(StopErrors, StopRetryTest, ::testing::Values(0, 1, 2, 3));

// A drive in flash mode reads 0x70 on every register: it is idle, never asks for a packet, and
// the INQUIRY runs out. What the screen shows is the identity the program started with.
Lines SilentForcedPosition() {
    Lines lines = kReset;
    lines += {R8(kAltStatus, 0x70), R8(kAltStatus, 0x70), D(5)};
    lines += kPacketInquiry;
    lines += Times(99, {R8(kAltStatus, 0x70), D(5)});
    lines += {R8(kAltStatus, 0x70)};
    return lines;
}

TEST_F(ForcedEntryTest, DriveThatStaysInFlashModeGivesMinusOne) {
    bus_.SetDefault(0x70);
    EXPECT_EQ(iInitIDE(link, forced_), -1);

    Lines expected = SilentForcedPosition();
    expected += kFlashCheck;
    expected += {R8(kStatus, 0x70)};
    expected += kLeaveCommand;
    expected += {R8(kStatus, 0x70), R8(kStatus, 0x70)};
    EXPECT_EQ(Trace(), expected);

    // The INQUIRY ran out: "1st" shown, then the initial revision "1st " over it.
    EXPECT_EQ(link._power, 0);
    EXPECT_EQ(Text(26, 11, 11), "KARVOLIN   ");
    EXPECT_EQ(Text(26, 12, 16), "RW/DVD TRX-7310K");
    EXPECT_EQ(Text(13, 15, 4), "1st ");
    EXPECT_EQ(Text(13, 16, 10), "          ");
}

TEST_F(ForcedEntryTest, DriveThatLeavesFlashModeIsEnteredAgain) {
    // Flash mode at the check; normal status after the leave command; 0x70 from then on.
    std::size_t statusReads = 0;
    bus_.SetResponder([&statusReads](WORD port, bool) -> WORD {
        if (port != kStatus) {
            return 0x70;
        }
        ++statusReads;
        return statusReads == 2 || statusReads == 3 ? 0x50 : 0x70;
    });
    EXPECT_EQ(iInitIDE(link, forced_), 1);

    Lines expected = SilentForcedPosition();
    expected += kFlashCheck;
    expected += {R8(kStatus, 0x70)};
    expected += kLeaveCommand;
    expected += {R8(kStatus, 0x50), R8(kStatus, 0x50)};
    expected += kReset;
    expected += {R8(kAltStatus, 0x70)};
    expected += UnrequestedPacket();  // TEST UNIT READY
    expected += UnrequestedPacket();  // STOP UNIT: a time-out is no reason to retry
    expected += UnrequestedPacket();  // the upgrade packet
    expected += kEntryCommand;
    expected += {R8(kStatus, 0x70)};
    EXPECT_EQ(Trace(), expected);
}

}  // namespace
}  // namespace km7::test
