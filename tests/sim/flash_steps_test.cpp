// The flash-mode register steps, decoded at every address bit, and the cycles that break
// the protocol.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/sim/sim_host.hpp"

namespace km7::sim::test {
namespace {

constexpr DWORD kMegabyte = 0x100000;

// The multipliers are odd and each address byte has its own term, so one wrong address bit changes
// the result. Pattern(0x11234) is 364 + 234 + 29 = 627, which is 0x73 as a byte, while 0xF1234
// gives 0x09 and 0xE1234 gives 0xEC.
BYTE Pattern(DWORD address) {
    return static_cast<BYTE>(address * 7 + (address >> 8) * 13 + (address >> 16) * 29);
}

// Row 0 is the one 1 MB chip: every address bit A19-A0 reaches it.
SimConfig PatternedMegabyteChip() {
    SimConfig config;
    config.chip.row = 0;
    config.flashIn.resize(kMegabyte);
    for (DWORD address = 0; address < kMegabyte; ++address) {
        config.flashIn[address] = Pattern(address);
    }
    return config;
}

TEST(FlashSteps, ReadStepsReachEveryAddressBit) {
    FlashModeRun run(PatternedMegabyteChip());
    // The set includes no bits and all bits, and 0x1FFFF next to 0x20000 crosses from A16 into the
    // features register's A17. ReadAt writes that register anew for each address.
    for (DWORD address : {0x00000u, 0x1FFFFu, 0x20000u, 0x5A5A5u, 0xB0001u, 0xE1234u, 0xFFFFFu}) {
        EXPECT_EQ(run.flash.ReadAt(address), Pattern(address)) << std::hex << address;
    }
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(FlashSteps, A19ToA17ComeFromTheFeaturesRegisterAsItStands) {
    FlashModeRun run(PatternedMegabyteChip());
    // The register gets 0xE0000 >> 17 = 7. Read sends only A16-A0, so 0x11234 lands at 0xF1234 and
    // 0x01234 at 0xE1234 until Features is called again.
    run.flash.Features(0xE0000);
    EXPECT_EQ(run.flash.Read(0x11234), Pattern(0xF1234));
    EXPECT_EQ(run.flash.Read(0x01234), Pattern(0xE1234));
    run.flash.Features(0);
    EXPECT_EQ(run.flash.Read(0x11234), Pattern(0x11234));
}

TEST(FlashSteps, TheSectorNumberRegisterCanBeReadAgainWithoutNewCodes) {
    FlashModeRun run(PatternedMegabyteChip());
    const BYTE first = run.flash.ReadAt(0x3C0DE);
    // DataRead sends no codes; the byte of the last read step has to be still there.
    EXPECT_EQ(run.flash.DataRead(), first);
    run.flash.AddressStep(0x3C0DF);
    // After the new address step a poll step alone fetches the new byte, without the read step's
    // 0x20 code. ProgramByte relies on such polls.
    EXPECT_EQ(run.flash.PollStep(FlashHost::A16(0x3C0DF)), Pattern(0x3C0DF));
    EXPECT_EQ(run.flash.DataRead(), Pattern(0x3C0DF));
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(FlashSteps, WriteStepsCarryA16AndA19ToA17ToTheChip) {
    FlashModeRun run(PatternedMegabyteChip());
    const std::span<const BYTE> before = run.sim.Flash();
    // A span owns no bytes, so the contents are copied before the first program cycle.
    std::vector<BYTE> expected(before.begin(), before.end());
    for (DWORD address : {0x1FFFFu, 0xB0001u, 0xF5A5Au}) {
        run.flash.Features(address);  // the unlock cycles carry these A19-A17 too
        // Programming can clear bits but not set them, so the result is the old byte ANDed with
        // 0x0F: at 0xB0001 the pattern's 0x46 becomes 0x06.
        EXPECT_EQ(run.flash.ProgramByte(address, 0x0F), Pattern(address) & 0x0F);
        expected[address] &= 0x0F;
    }
    const std::span<const BYTE> after = run.sim.Flash();
    // The whole chip is compared, so a byte that landed at a wrong address shows up as well as a
    // missing one.
    EXPECT_TRUE(std::equal(after.begin(), after.end(), expected.begin()));
    EXPECT_TRUE(run.sim.Violations().empty());
}

// Each case ends with the one cycle that breaks the protocol.
struct BrokenCycle {
    const char* name;
    // Selects the set-up: true enters flash mode first, false just resets the drive.
    bool inFlashMode;
    // The breaking cycle must be the last port access made here, because the test compares the
    // violation's cycle with the count after this returns.
    std::function<void(FlashHost&, AtapiHost&)> cycles;
    // A fragment that must occur somewhere in the recorded reason, not its full text.
    const char* reason;
};

// Codes that match no step are not reported when they are sent but when a data read, a data byte
// or an address step ends the sequence. That is why those cases carry one further cycle after the
// bad codes.
const BrokenCycle kBrokenCycles[] = {
    {"data read after an address step alone", true,
     [](FlashHost& flash, AtapiHost&) {
         flash.AddressStep(0x100);
         flash.DataRead();
     },
     "no read or poll step"},
    {"data read after a write step", true,
     [](FlashHost& flash, AtapiHost&) {
         // The completed read shows that its data does not stay available once a write step has
         // followed.
         flash.Read(0x100);
         flash.Write(0x100, 0xF0);
         flash.DataRead();
     },
     "no read or poll step"},
    {"write step before any address step", true,
     [](FlashHost& flash, AtapiHost&) { flash.WriteStep(0, 0xAA); }, "write step with no address"},
    {"program step before any address step", true,
     [](FlashHost& flash, AtapiHost&) {
         // This is ProgramStep cut off at 0x05: the violation belongs to that code, before the
         // 0x08 and the data read that would complete the poll.
         flash.Data(0x00);
         flash.Code(0x60);
         flash.Code(0x42);
         flash.Code(0x05);  // the program step's write cycle
     },
     "program step with no address"},
    {"codes of no step ended by a data read", true,
     [](FlashHost& flash, AtapiHost&) {
         flash.AddressStep(0x100);
         // 0x20 opens a read step and 0x42 is the middle of a write step, so together they form
         // neither.
         flash.Code(0x20);
         flash.Code(0x42);
         flash.DataRead();
     },
     "0x20 0x42 match no step"},
    {"half a write step ended by a data byte", true,
     [](FlashHost& flash, AtapiHost&) {
         flash.AddressStep(0x100);
         // 0x60 is the first of WriteStep's three codes; the next data byte arrives before 0x42
         // and 0x01.
         flash.Code(0x60);
         flash.Data(0x12);
     },
     "0x60 match no step"},
    {"half a read step cut by an address step", true,
     [](FlashHost& flash, AtapiHost&) {
         // 0xA0 and 0x95 are the read step's 0x20 and the address step's 0x15, both with bit 7
         // set.
         flash.Code(0xA0);
         flash.Code(0x95);
     },
     "0xA0 match no step when an address step"},
    {"packet word in flash mode", true, [](FlashHost&, AtapiHost&) { outport(0x1F0, 0x0012); },
     "packet word"},
    {"data read in flash mode", true, [](FlashHost&, AtapiHost&) { inport(0x1F0); },
     "offers no data"},
    {"unknown command in flash mode", true, [](FlashHost&, AtapiHost&) { outportb(0x1F7, 0xEC); },
     "neither the entry nor the leave"},
    {"leave command with the wrong features", true,
     [](FlashHost&, AtapiHost&) {
         // LeaveCommand's sequence with 0x02 in place of 0x03. It also omits the closing status
         // read, so that the command write stays the last cycle.
         outportb(0x1F2, 0x88);
         outportb(0x1F1, 0x02);
         outportb(0x1F7, 0x81);
     },
     "leave command"},
    {"flash-mode step in normal operation", false,
     [](FlashHost& flash, AtapiHost&) { flash.Code(0x15); }, "in normal operation"},
    {"packet word while the drive asks for none", false,
     [](FlashHost&, AtapiHost&) { outport(0x1F0, 0x1234); }, "packet word"},
    {"data read while the drive offers none", false,
     [](FlashHost&, AtapiHost& host) {
         // A completed command without data leaves the drive with nothing to offer, so the word
         // read after it is the fault.
         host.Run(kTestUnitReady);
         inport(0x1F0);
     },
     "offers no data"},
    {"PACKET while the drive waits for a packet", false,
     [](FlashHost&, AtapiHost& host) {
         // StartPacket returns once DRQ is up; no packet is written, so the second 0xA0 meets a
         // drive still waiting for one.
         host.StartPacket();
         outportb(0x1F7, 0xA0);
     },
     "busy with another command"},
    {"read of a port outside both channels", false, [](FlashHost&, AtapiHost&) { inportb(0x1F8); },
     "neither IDE channel"},
    {"write of a port outside both channels", false,
     [](FlashHost&, AtapiHost&) { outportb(0x0080, 0x01); }, "neither IDE channel"},
    {"byte cycle to the data register", false, [](FlashHost&, AtapiHost&) { inportb(0x170); },
     "data register"},
    {"word cycle to a byte register", false, [](FlashHost&, AtapiHost&) { inport(0x1F7); },
     "no data register"},
    {"software reset through device control", false,
     [](FlashHost&, AtapiHost&) { outportb(0x3F6, 0x04); }, "software reset"},
};

TEST(FlashStepViolations, EachBrokenCycleIsRecordedWithItsCycleNumberAndReason) {
    for (const BrokenCycle& broken : kBrokenCycles) {
        // Each case gets its own simulator, so neither violations nor half-sent codes carry over
        // to the next.
        SimRun run({});
        AtapiHost host;
        FlashHost flash;
        if (broken.inFlashMode) {
            ASSERT_TRUE(host.EnterFlashMode());
        } else {
            host.DeviceReset();
        }
        broken.cycles(flash, host);
        const std::vector<Violation>& violations = run.sim.Violations();
        // Exactly one violation also proves that the set-up cycles caused none, and it guards the
        // [0] accesses below.
        ASSERT_EQ(violations.size(), 1u) << broken.name;
        EXPECT_EQ(violations[0].cycle, run.sim.PortCycles()) << broken.name;
        EXPECT_NE(violations[0].reason.find(broken.reason), std::string::npos)
            << broken.name << ": " << violations[0].reason;
    }
}

TEST(FlashStepViolations, FlashModeRegistersCarryAddressBitsWithoutComplaint) {
    SimRun run({});
    AtapiHost host;
    ASSERT_TRUE(host.EnterFlashMode());
    // What the reset and TEST UNIT READY before every window write there.
    outportb(0x1F6, 0xA0);
    outportb(0x1F1, 0x00);
    outportb(0x1F4, 0x0C);
    outportb(0x1F5, 0x00);
    // 0x07 sets A19, A18 and A17 together. None of these writes touches the command register, so
    // they change address bits and start nothing.
    outportb(0x1F1, 0x07);
    EXPECT_TRUE(run.sim.Violations().empty());
}

}  // namespace
}  // namespace km7::sim::test
