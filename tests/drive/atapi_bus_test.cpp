// The ATAPI reset and packet commands on the recording bus: every poll, every delay and every
// write in order, for drives that answer at once, late, or never.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drive/atapi.hpp"
#include "tests/drive/drive_bus_fixture.hpp"
#include "tests/support/legacy_position.hpp"

namespace km7::test {
namespace {

// Reads up to the first zero byte, so the field must be terminated. Blanks count in the
// comparison: "ACMEDISK" and "ACMEDISK   " differ.
std::string Str(const BYTE* text) { return reinterpret_cast<const char*>(text); }

void ExpectIdentity(const DriveLink& link, const char* vendor, const char* model,
                    const char* revision, const char* date) {
    EXPECT_EQ(Str(link.preivendor), vendor);
    EXPECT_EQ(Str(link.preimodel), model);
    EXPECT_EQ(Str(link.preirevision), revision);
    EXPECT_EQ(Str(link.preidate), date);
}

class AtapiBusTest : public DriveBusTest {
protected:
    // The default position is the primary master. Tests that need another one overwrite
    // link._position before the call.
    void SetUp() override {
        DriveBusTest::SetUp();
        link._position = LegacyPosition(0x1F0, 0xA0);
    }

    // A drive idle at once that asks for the INQUIRY packet at once and offers `data` at
    // once, ending with `finalStatus`.
    void ScriptPromptInquiry(const std::vector<BYTE>& data, BYTE finalStatus) {
        // The two waits before the packet read the alternate status, one answer each: 0x50 is
        // idle, and 0x58 adds DRQ (0x08), the request for the packet. The wait for data and the
        // closing check read the main status instead, so the two scripts must stay on separate
        // registers.
        bus_.Script(kAltStatus, {0x50, 0x58});
        bus_.Script(kStatus, {0x58, finalStatus});
        ScriptAll(bus_, kData, DataWords(data));
    }

    // The trace that matches ScriptPromptInquiry when given the same arguments. Even a poll that
    // succeeds at once is followed by its delay, 5 ms in the first two waits and 20 ms in the data
    // wait; the closing status read has none.
    Lines PromptInquiryTrace(const std::vector<BYTE>& data, BYTE finalStatus) {
        Lines lines = {R8(kAltStatus, 0x50), D(5)};
        lines += kPacketInquiry;
        lines += {R8(kAltStatus, 0x58), D(5)};
        lines += kInquiryWords;
        lines += {R8(kStatus, 0x58), D(20)};
        lines += DataReads(data);
        lines += {R8(kStatus, finalStatus)};
        return lines;
    }

    const std::vector<BYTE> drive_ =
        InquiryData("ACMEDISK", "CDRW MODEL 5000X", "2.05", "2004/07/01");
};

// --- Reset -------------------------------------------------------------------------------

struct ResetChannel {
    WORD base;
    BYTE select;
    WORD alt;
};

class ResetFloatingBusTest : public AtapiBusTest,
                             public ::testing::WithParamInterface<ResetChannel> {};

// Nothing is scripted, so each poll reads 0xFF, where BSY (0x80) is set. The wait makes 100 delays
// of 5 ms, about half a second, then one last poll without a delay, and leaves 1 in link._power.
TEST_P(ResetFloatingBusTest, PollsHundredAndOneTimesAndMarksThePower) {
    link._position = LegacyPosition(GetParam().base, GetParam().select);
    AtapiSoftRst(link);

    Lines expected = {W8(GetParam().base + 6, GetParam().select), W8(GetParam().base + 7, 0x08)};
    expected += Times(100, {R8(GetParam().alt, 0xFF), D(5)});
    expected += {R8(GetParam().alt, 0xFF)};
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(link._power, 1);
}

// The second case changes the select byte as well as the channel, so a fixed 0xA0 or a fixed port
// would fail it.
INSTANTIATE_TEST_SUITE_P(BothChannels, ResetFloatingBusTest,
                         ::testing::Values(ResetChannel{0x1F0, 0xA0, 0x3F6},
                                           ResetChannel{0x170, 0xB0, 0x376}));

class ResetComesReadyTest : public AtapiBusTest, public ::testing::WithParamInterface<int> {};

// Busy for `busyPolls` polls, then BSY clear: ready on the last allowed poll still counts.
TEST_P(ResetComesReadyTest, StopsAtTheFirstPollWithoutBusy) {
    const int busyPolls = GetParam();
    bus_.ScriptRepeated(kAltStatus, 0x80, busyPolls);
    bus_.Script(kAltStatus, {0x50});
    AtapiSoftRst(link);

    // The drive is selected before the reset command is written, since the command register is
    // shared by both drives of a channel. With 0 busy polls the whole trace is these two writes
    // and one read.
    Lines expected = {W8(kDriveHead, 0xA0), W8(kStatus, 0x08)};
    expected += Times(busyPolls, {R8(kAltStatus, 0x80), D(5)});
    expected += {R8(kAltStatus, 0x50)};
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(link._power, 0);
}

INSTANTIATE_TEST_SUITE_P(BusyPolls, ResetComesReadyTest, ::testing::Values(0, 2, 100));

// --- INQUIRY -----------------------------------------------------------------------------

TEST_F(AtapiBusTest, InquiryAtFloatingBusGivesUpAfterHundredPolls) {
    EXPECT_EQ(iInquiry(link), -1);

    Lines expected = Times(99, {R8(kAltStatus, 0xFF), D(5)});
    expected += {R8(kAltStatus, 0xFF)};
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(link._power, 1);
    ExpectIdentity(link, "KARVOLIN   ", "RW/DVD TRX-7310K", "1st ", "          ");
}

TEST_F(AtapiBusTest, IdleDriveStillCostsOneDelayAndItsIdentityIsCopied) {
    ScriptPromptInquiry(drive_, 0x50);
    EXPECT_EQ(iInquiry(link), 0);

    EXPECT_EQ(Trace(), PromptInquiryTrace(drive_, 0x50));
    EXPECT_EQ(0, std::memcmp(link._inquiry, drive_.data(), kInquiryLength));
    // Only the field bytes are copied: the vendor keeps its three blanks and terminator.
    ExpectIdentity(link, "ACMEDISK   ", "CDRW MODEL 5000X", "2.05", "2004/07/01");
    EXPECT_EQ(link._power, 0);
}

// The raw answer and the identity are updated at different moments: link._inquiry already holds
// the new data when the final status is read, but the fields are filled only if ERR (0x01) is
// clear. After -2 the two therefore describe different drives.
TEST_F(AtapiBusTest, InquiryEndingWithErrLeavesTheIdentityOfTheLastAnswer) {
    ScriptPromptInquiry(drive_, 0x50);
    ASSERT_EQ(iInquiry(link), 0);
    // Without this the first INQUIRY would still be in the trace compared below.
    bus_.Clear();

    const std::vector<BYTE> other = InquiryData("OTHERCO", "DVD-ROM XY-16", "9.99", "1999/12/31");
    ScriptPromptInquiry(other, 0x51);
    EXPECT_EQ(iInquiry(link), -2);

    EXPECT_EQ(Trace(), PromptInquiryTrace(other, 0x51));
    EXPECT_EQ(0, std::memcmp(link._inquiry, other.data(), kInquiryLength));
    ExpectIdentity(link, "ACMEDISK   ", "CDRW MODEL 5000X", "2.05", "2004/07/01");
    EXPECT_EQ(link._power, 0);
}

// The one poll spent on the idle wait is not taken off the next wait, which again gets its full
// 100 polls and 99 delays. A timeout here also gives -1 and sets link._power.
TEST_F(AtapiBusTest, InquiryRequestWaitRestartsItsCountAndPollsTheAlternateStatus) {
    bus_.Script(kAltStatus, {0x50});
    bus_.SetDefault(0x80);
    EXPECT_EQ(iInquiry(link), -1);

    Lines expected = {R8(kAltStatus, 0x50), D(5)};
    expected += kPacketInquiry;
    expected += Times(99, {R8(kAltStatus, 0x80), D(5)});
    expected += {R8(kAltStatus, 0x80)};
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(link._power, 1);
}

// The two counts must add up to 100, the budget that both waits draw on: 50 polls for the request
// leave 50 for the data.
struct SharedCount {
    int requestPolls;  // the last one asks for the packet
    int dataPolls;     // none offers data
};

class InquiryDataWaitTest : public AtapiBusTest,
                            public ::testing::WithParamInterface<SharedCount> {};

TEST_P(InquiryDataWaitTest, SharesTheRequestWaitsCountAndReadsTheDataAllTheSame) {
    const SharedCount count = GetParam();
    bus_.Script(kAltStatus, {0x50});
    bus_.ScriptRepeated(kAltStatus, 0x80, count.requestPolls - 1);
    bus_.Script(kAltStatus, {0x58});
    // DRQ never appears in these polls. When the budget runs out the words are read anyway, and
    // the result depends on the final 0x50 alone, hence 0 rather than -1.
    bus_.ScriptRepeated(kStatus, 0x80, count.dataPolls);
    bus_.Script(kStatus, {0x50});
    ScriptAll(bus_, kData, DataWords(drive_));
    EXPECT_EQ(iInquiry(link), 0);

    Lines expected = {R8(kAltStatus, 0x50), D(5)};
    expected += kPacketInquiry;
    expected += Times(count.requestPolls - 1, {R8(kAltStatus, 0x80), D(5)});
    expected += {R8(kAltStatus, 0x58), D(5)};
    expected += kInquiryWords;
    expected += Times(count.dataPolls - 1, {R8(kStatus, 0x80), D(20)});
    expected += {R8(kStatus, 0x80)};
    expected += DataReads(drive_);
    expected += {R8(kStatus, 0x50)};
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(Str(link.preimodel), "CDRW MODEL 5000X");
}

// A request on the first poll leaves 99 data polls with 98 delays; a request on the 99th
// leaves one data poll and no delay.
INSTANTIATE_TEST_SUITE_P(Counts, InquiryDataWaitTest,
                         ::testing::Values(SharedCount{1, 99}, SharedCount{99, 1},
                                           SharedCount{50, 50}));

// --- STOP UNIT, TEST UNIT READY, upgrade packet ----------------------------------------------

struct PacketCommand {
    const char* name;
    int (*run)(DriveLink&);
    WORD firstWord;
    WORD settleMs;  // the completion wait's delay
};

const PacketCommand kStop{"StopUnit", iStopUnit, 0x001B, 200};
const PacketCommand kTestReady{"TestUnitReady", iTestUnitReady, 0x0000, 20};

class CompletionTest : public AtapiBusTest, public ::testing::WithParamInterface<PacketCommand> {};

// Unlike INQUIRY, these commands spend no delay on a poll that succeeds, and they look for the
// packet request in the main status. Completion is polled in the alternate status; the main status
// is read once BSY is clear, for ERR.
TEST_P(CompletionTest, WaitsForBusyToClearThenChecksTheError) {
    const PacketCommand command = GetParam();
    bus_.Script(kAltStatus, {0x50, 0x80, 0x80, 0x50});
    bus_.Script(kStatus, {0x58, 0x50});
    EXPECT_EQ(command.run(link), 0);

    Lines expected = {R8(kAltStatus, 0x50)};
    expected += kPacket12;
    expected += {R8(kStatus, 0x58), W16(kData, command.firstWord)};
    // The first word and five zero words make up the 12-byte packet.
    expected += Times(5, {W16(kData, 0x0000)});
    expected += {R8(kAltStatus, 0x80), D(command.settleMs),  R8(kAltStatus, 0x80),
                 D(command.settleMs),  R8(kAltStatus, 0x50), R8(kStatus, 0x50)};
    EXPECT_EQ(Trace(), expected);
}

TEST_P(CompletionTest, ErrAtTheEndGivesMinusTwo) {
    bus_.Script(kAltStatus, {0x50, 0x50});
    bus_.Script(kStatus, {0x58, 0x51});
    EXPECT_EQ(GetParam().run(link), -2);
}

INSTANTIATE_TEST_SUITE_P(Commands, CompletionTest, ::testing::Values(kStop, kTestReady),
                         [](const auto& info) { return std::string(info.param.name); });

struct StillBusy {
    BYTE status;
    int result;
};

class StopStillBusyTest : public AtapiBusTest, public ::testing::WithParamInterface<StillBusy> {};

// Busy through 100 delays of 200 ms: the stop goes on to one status read, decided by ERR.
TEST_P(StopStillBusyTest, ReadsTheStatusOnceAfterTwentySeconds) {
    bus_.Script(kAltStatus, {0x50});
    // One more than the 100 delays, because the wait ends with a poll that has no delay after it.
    bus_.ScriptRepeated(kAltStatus, 0x80, 101);
    bus_.Script(kStatus, {0x58, GetParam().status});
    EXPECT_EQ(iStopUnit(link), GetParam().result);

    Lines expected = {R8(kAltStatus, 0x50)};
    expected += kPacket12;
    expected += {R8(kStatus, 0x58), W16(kData, 0x001B)};
    expected += Times(5, {W16(kData, 0x0000)});
    expected += Times(100, {R8(kAltStatus, 0x80), D(200)});
    expected += {R8(kAltStatus, 0x80), R8(kStatus, GetParam().status)};
    EXPECT_EQ(Trace(), expected);
}

// BSY is set in both values, yet 0x80 counts as success; bit 0 alone separates 0 from -2.
INSTANTIATE_TEST_SUITE_P(ErrBit, StopStillBusyTest,
                         ::testing::Values(StillBusy{0x80, 0}, StillBusy{0x81, -2}));

const PacketCommand kUpgrade{"UpgradePacket", ATAPIIDEUpgInit, 0x00F4, 0};

class PacketTimeoutTest : public AtapiBusTest,
                          public ::testing::WithParamInterface<PacketCommand> {};

// These waits allow 101 polls, against INQUIRY's 100, and running out leaves link._power at 0.
TEST_P(PacketTimeoutTest, BusyDriveSendsNothing) {
    EXPECT_EQ(GetParam().run(link), -1);

    Lines expected = Times(100, {R8(kAltStatus, 0xFF), D(5)});
    expected += {R8(kAltStatus, 0xFF)};
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(link._power, 0);
}

TEST_P(PacketTimeoutTest, NoRequestForThePacketSendsNoPacket) {
    bus_.Script(kAltStatus, {0x50});
    bus_.SetDefault(0x80);
    EXPECT_EQ(GetParam().run(link), -1);

    // The packet command itself has been issued by now; what the timeout holds back is the six
    // data words.
    Lines expected = {R8(kAltStatus, 0x50)};
    expected += kPacket12;
    expected += Times(100, {R8(kStatus, 0x80), D(5)});
    expected += {R8(kStatus, 0x80)};
    EXPECT_EQ(Trace(), expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, PacketTimeoutTest,
                         ::testing::Values(kStop, kTestReady, kUpgrade),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AtapiBusTest, UpgradePacketCarriesTheGuardWordAndChecksNothingAfterwards) {
    link._wGuard = 0x1234;
    bus_.Script(kAltStatus, {0x50});
    bus_.Script(kStatus, {0x58});
    // Success is 1 here, not 0 as for the other commands. The trace ends with the last packet
    // word: no completion wait and no ERR check follow, so a refusal by the drive does not show in
    // this result.
    EXPECT_EQ(ATAPIIDEUpgInit(link), 1);

    // Byte 10 is the guard word's low byte, byte 11 its high byte: word 5 reads 0x1234.
    Lines expected = {R8(kAltStatus, 0x50)};
    expected += kPacket12;
    expected += {R8(kStatus, 0x58), W16(kData, 0x00F4)};
    expected += Times(4, {W16(kData, 0x0000)});
    expected += {W16(kData, 0x1234)};
    EXPECT_EQ(Trace(), expected);
}

}  // namespace
}  // namespace km7::test
