// The way into flash mode and out again, and what the drive ignores while it is there.
#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "tests/sim/sim_host.hpp"

namespace km7::sim::test {
namespace {

TEST(FlashModeEntry, FollowsTheUpgradePacketOnceItsPreparationHasPassed) {
    SimRun run({});
    AtapiHost host;
    host.DeviceReset();
    host.Upgrade(kDefaultGuardWord);
    // The status is read straight after the packet's last word, before any delay, so the drive
    // must still be preparing.
    EXPECT_EQ(host.Status() & kBsy, kBsy);  // preparing
    delay(1000);
    // The entry command counts because nothing but waiting lies between it and the accepted
    // upgrade packet.
    host.EntryCommand();
    ASSERT_TRUE(host.WaitFlashReady());
    EXPECT_EQ(host.AltStatus(), kFlashReady);
    EXPECT_TRUE(run.sim.InFlashMode());
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(FlashModeEntry, EntryBeforeThePreparationHasPassedIsAViolation) {
    SimRun run({});
    AtapiHost host;
    host.DeviceReset();
    host.Upgrade(kDefaultGuardWord);
    delay(100);
    host.EntryCommand();
    ASSERT_EQ(run.sim.Violations().size(), 1u);
    // EntryCommand's last port access is the command write, so the violation's cycle must equal
    // the running count. The check has to come before WaitFlashReady adds cycles of its own.
    EXPECT_EQ(run.sim.Violations()[0].cycle, run.sim.PortCycles());
    EXPECT_NE(run.sim.Violations()[0].reason.find("entry command"), std::string::npos);
    // WaitFlashReady never calls delay(), so these 100 polls add little virtual time to the
    // preparation.
    EXPECT_FALSE(host.WaitFlashReady(100));
    // The preparation runs on: an entry after it is taken.
    delay(1000);
    host.EntryCommand();
    EXPECT_TRUE(host.WaitFlashReady());
}

TEST(FlashModeEntry, AWrongGuardWordEndsWithErrAndArmsNothing) {
    SimRun run({});
    AtapiHost host;
    host.DeviceReset();
    // One bit of the high byte is flipped, so a drive that compared the low byte alone would
    // wrongly accept this word.
    host.Upgrade(kDefaultGuardWord ^ 0x0100);
    ASSERT_TRUE(host.WaitNotBusy());
    EXPECT_EQ(host.Status() & kErr, kErr);
    // The usual full delay rules out timing as the reason for the refusal below.
    delay(1000);
    host.EntryCommand();
    EXPECT_FALSE(host.WaitFlashReady());
    EXPECT_FALSE(run.sim.InFlashMode());
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(FlashModeEntry, TheGuardWordTravelsLowByteFirstInPacketBytes10And11) {
    SimConfig config;
    config.guardWord = 0x1234;
    SimRun run(config);
    AtapiHost host;
    host.DeviceReset();
    // UpgradePacket(0x3412) puts 0x12 in byte 10 and 0x34 in byte 11, the configured word with its
    // bytes swapped, so it must be refused.
    EXPECT_EQ(host.Run(UpgradePacket(0x3412)) & kErr, kErr);
    Packet packet{0xF4};
    packet[10] = 0x34;
    packet[11] = 0x12;
    EXPECT_EQ(host.Run(packet) & kErr, 0);
    // No delay is needed here: Run returned after polling until the drive was no longer busy, so
    // the preparation is over.
    host.EntryCommand();
    EXPECT_TRUE(host.WaitFlashReady());
}

TEST(FlashModeEntry, NeedsTheUpgradePacketRightBeforeIt) {
    SimRun run({});
    AtapiHost host;
    host.DeviceReset();
    host.EntryCommand();  // no upgrade packet at all
    EXPECT_EQ(host.Status() & kErr, kErr);
    host.Upgrade(kDefaultGuardWord);
    delay(1000);
    host.Run(kTestUnitReady);  // another command in between disarms it
    host.EntryCommand();
    EXPECT_FALSE(host.WaitFlashReady());
    host.Upgrade(kDefaultGuardWord);
    delay(1000);
    // EntryCommand is spelled out by hand with 0x2B in place of 0x2A; the command code 0x80 is
    // unchanged.
    outportb(0x1F3, 0x2B);  // not the entry command's sector number
    outportb(0x1F7, 0x80);
    EXPECT_FALSE(host.WaitFlashReady());
    EXPECT_FALSE(run.sim.InFlashMode());
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(FlashMode, IgnoresResetPacketAndAnotherEntry) {
    SimRun run({});
    AtapiHost host;
    ASSERT_TRUE(host.EnterFlashMode());
    EXPECT_EQ(host.DeviceReset(), kFlashReady);
    // The PACKET command is dropped, so StartPacket uses up its polls and returns false without a
    // packet word being sent.
    EXPECT_FALSE(host.StartPacket());  // no DRQ ever comes
    EXPECT_EQ(host.Status(), kFlashReady);
    host.EntryCommand();
    EXPECT_EQ(host.Status(), kFlashReady);
    // The three are the reset 0x08, PACKET 0xA0 and the second entry 0x80, each counted as ignored
    // and not as a violation.
    EXPECT_EQ(run.sim.IgnoredCommands(), 3u);
    EXPECT_TRUE(run.sim.InFlashMode());
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(FlashMode, TheLeaveCommandReturnsToNormalOperation) {
    SimRun run({});
    AtapiHost host;
    ASSERT_TRUE(host.EnterFlashMode());
    host.LeaveCommand();
    EXPECT_NE(host.Status(), kFlashReady);
    EXPECT_FALSE(run.sim.InFlashMode());
    host.DeviceReset();
    EXPECT_EQ(host.Inquiry().size(), 56u);
    host.EntryCommand();  // flash mode again takes a new upgrade packet
    EXPECT_FALSE(host.WaitFlashReady());
    EXPECT_TRUE(host.EnterFlashMode());
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(FlashMode, OnlyTheSelectedDriveIsInFlashMode) {
    SimConfig config;
    // Positions 1 and 2 share the ports from 0x1F0, so the device select value alone tells the two
    // drives apart.
    config.drives = {DriveAt(1), DriveAt(2)};
    SimRun run(config);
    AtapiHost slave(2);
    ASSERT_TRUE(slave.EnterFlashMode());
    EXPECT_TRUE(run.sim.InFlashMode(2));
    EXPECT_FALSE(run.sim.InFlashMode(1));
    AtapiHost master(1);
    // Both hosts read the same status port. Without this select the read would still be answered
    // by the slave, which is in flash mode.
    master.Select();
    EXPECT_NE(master.Status(), kFlashReady);
}

}  // namespace
}  // namespace km7::sim::test
