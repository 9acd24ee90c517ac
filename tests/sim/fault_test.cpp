// Every fault the simulator can inject: what it does to the drive or the chip, that it
// strikes only the first N times, and that each hit is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/clock.hpp"
#include "platform/heap.hpp"
#include "tests/sim/sim_host.hpp"

namespace km7::sim::test {
namespace {

// Starts simulators with a list of faults and checks what the host sees, when the effect stops,
// and how many hits were counted. A typical test repeats the struck operation once more than the
// fault's count, so that the last attempt shows the recovery. Chip faults are driven through
// FlashModeRun, drive faults mostly through SimRun and an AtapiHost. WithFaults defaults to row
// 10, a byte-programmed chip with 4 KB sectors; tests of page writes choose row 41, and the chip
// erase test row 42.
SimConfig WithFaults(std::vector<Fault> faults, int row = 10, BYTE fill = 0xFF) {
    SimConfig config;
    config.chip.row = row;
    config.flashIn.assign(ChipSize(config.chip), fill);
    config.faults = std::move(faults);
    return config;
}

TEST(Faults, EraseFailLeavesBit7OfTheErasedAddressAtZero) {
    FlashModeRun run(WithFaults({{FaultKind::kEraseFail, 2}}, 10, 0x00));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        run.flash.SectorErase(0x3456);
        run.flash.WaitToggle(0);
        // Reads the very address that was given to the erase, since only that byte shows the
        // failure; 0x3000 in the same sector is checked as erased further down.
        const BYTE erased = run.flash.Read(0x3456);
        EXPECT_EQ(erased & 0x80, attempt <= 2 ? 0x00 : 0x80) << attempt;
    }
    EXPECT_EQ(run.flash.Read(0x3000), 0xFF);
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kEraseFail), 2u);
}

TEST(Faults, EraseFailStrikesAChipEraseAtAddressZero) {
    FlashModeRun run(WithFaults({{FaultKind::kEraseFail, 1}}, 42, 0x00));
    run.flash.ChipErase();
    // A chip erase carries no address, so the fault falls on address 0. The delay outlasts the
    // erase, as a busy chip would answer with status.
    delay(600);
    EXPECT_EQ(run.flash.Read(0) & 0x80, 0x00);
    EXPECT_EQ(run.flash.Read(1), 0xFF);
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kEraseFail), 1u);
}

TEST(Faults, ProgramFailKeepsTheOldByteUntilALaterProgramTakes) {
    FlashModeRun run(WithFaults({{FaultKind::kProgramFail, 2}}));
    // ProgramByte returns what the address reads afterwards, so the erased 0xFF here means that
    // the program did not take.
    EXPECT_EQ(run.flash.ProgramByte(0x100, 0x12), 0xFF);
    EXPECT_EQ(run.flash.ProgramByte(0x100, 0x12), 0xFF);
    EXPECT_EQ(run.flash.ProgramByte(0x100, 0x12), 0x12);
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kProgramFail), 2u);
}

TEST(Faults, ACountedFaultCanLetTheFirstEventsPass) {
    // Kind, count 1, and 2 events to let pass: the first two programs take, the third fails and
    // the fourth takes again.
    FlashModeRun run(WithFaults({{FaultKind::kProgramFail, 1, 2}}));
    EXPECT_EQ(run.flash.ProgramByte(0x100, 0x12), 0x12);
    EXPECT_EQ(run.flash.ProgramByte(0x101, 0x34), 0x34);
    EXPECT_EQ(run.flash.ProgramByte(0x102, 0x56), 0xFF);
    EXPECT_EQ(run.flash.ProgramByte(0x102, 0x56), 0x56);
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kProgramFail), 1u);
}

TEST(Faults, PageFailSettlesButOneByteKeepsItsOldContents) {
    FlashModeRun run(WithFaults({{FaultKind::kPageFail, 1}}, 41, 0xFF));
    std::vector<BYTE> page(128, 0x3C);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        run.flash.PageWrite(0x1000, page);
        // Polling the last byte looks like success even on the failed attempt; only comparing the
        // whole page finds the byte that kept 0xFF.
        EXPECT_EQ(run.flash.Read(0x107F), 0x3C) << attempt;  // the last byte settles
        const std::span<const BYTE> flash = run.sim.Flash();
        const auto differing = std::count_if(flash.begin() + 0x1000, flash.begin() + 0x1080,
                                             [](BYTE b) { return b != 0x3C; });
        EXPECT_EQ(differing, attempt == 1 ? 1 : 0) << attempt;
    }
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kPageFail), 1u);
}

TEST(Faults, PageStuckNeverSettlesUntilThePageIsWrittenAgain) {
    FlashModeRun run(WithFaults({{FaultKind::kPageStuck, 1}}, 41, 0xFF));
    std::vector<BYTE> page(128, 0x3C);
    run.flash.PageWrite(0x1000, page);
    delay(100);
    // The wait gives up with -1 after its limit of 5000. The flash still holds the old 0xFF at
    // that point, so the stuck write stored nothing there.
    EXPECT_EQ(run.flash.WaitToggle(0x107F, 5000), -1);
    EXPECT_EQ(run.sim.Flash()[0x1000], 0xFF);
    run.flash.PageWrite(0x1000, page);
    EXPECT_EQ(run.flash.WaitToggle(0x107F), 0);
    EXPECT_EQ(run.sim.Flash()[0x1000], 0x3C);
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kPageStuck), 1u);
}

TEST(Faults, ToggleStuckKeepsBit6TogglingAfterAnEraseOrByteProgram) {
    // The erase and the byte program draw on the same count of 2, which is why the third operation
    // settles.
    FlashModeRun run(WithFaults({{FaultKind::kToggleStuck, 2}}, 10, 0x00));
    run.flash.SectorErase(0x2000);
    delay(1000);
    EXPECT_EQ(run.flash.WaitToggle(0, 5000), -1);
    run.flash.Command(0xF0);  // the host gives up: the next cycles end the operation
    run.flash.Command(0xA0);
    run.flash.AddressStep(0x10);
    run.flash.ProgramStep(0, 0x00);
    delay(10);
    EXPECT_EQ(run.flash.WaitToggle(0x10, 5000), -1);
    EXPECT_EQ(run.flash.ProgramByte(0x20, 0x00), 0x00);  // the third operation settles
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kToggleStuck), 2u);
}

TEST(Faults, BusyHoldsItsSlotAtStatus0xFF) {
    SimConfig config;
    config.drives = {DriveAt(1), DriveAt(2)};
    // The 2 is the drive position, so this fault does not wear off after two hits.
    config.faults = {{FaultKind::kBusy, 2}};
    SimRun run(config);
    AtapiHost busy(2);
    busy.Select();
    EXPECT_EQ(busy.Status(), 0xFF);
    EXPECT_EQ(busy.AltStatus(), 0xFF);
    // A reset does not free the slot, while the drive at position 1 must go on answering as usual.
    busy.DeviceReset();
    EXPECT_FALSE(busy.WaitNotBusy(10));
    EXPECT_FALSE(busy.StartPacket());
    AtapiHost other(1);
    other.DeviceReset();
    EXPECT_EQ(other.Inquiry().size(), 56u);
    // Only asks for some hits, as their number depends on how often the waits above read the slot.
    EXPECT_GT(run.sim.FaultHits(FaultKind::kBusy), 0u);
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(Faults, StopErrorEndsTheFirstStopUnitCommandsWithErr) {
    SimRun run(WithFaults({{FaultKind::kStopError, 2}}));
    AtapiHost host;
    host.DeviceReset();
    // Run returns the final status, of which only the ERR bit matters here; the third command must
    // end without it.
    EXPECT_EQ(host.Run(kStopUnit) & kErr, kErr);
    EXPECT_EQ(host.Run(kStopUnit) & kErr, kErr);
    EXPECT_EQ(host.Run(kStopUnit) & kErr, 0);
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kStopError), 2u);
}

TEST(Faults, InFlashModeStartsTheDriveInFlashMode) {
    SimRun run(WithFaults({{FaultKind::kInFlashMode, 1}}));
    AtapiHost host;
    host.Select();
    // The drive reports flash mode before any entry command was sent, as if an earlier session had
    // left it there.
    EXPECT_EQ(host.Status(), kFlashReady);
    EXPECT_TRUE(run.sim.InFlashMode());
    host.LeaveCommand();
    EXPECT_FALSE(run.sim.InFlashMode());
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kInFlashMode), 1u);
}

TEST(Faults, StuckFlashModeIgnoresTheFirstLeaveCommands) {
    FlashModeRun run(WithFaults({{FaultKind::kStuckFlashMode, 1}}));
    AtapiHost host;
    host.LeaveCommand();
    // The first leave command is swallowed and the drive still reports ready, so a host has to
    // check the status and send it again.
    EXPECT_EQ(host.Status(), kFlashReady);
    host.LeaveCommand();
    EXPECT_NE(host.Status(), kFlashReady);
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kStuckFlashMode), 1u);
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(Faults, NoFlashModeIgnoresTheFirstEntryCommands) {
    SimRun run(WithFaults({{FaultKind::kNoFlashMode, 1}}));
    AtapiHost host;
    EXPECT_FALSE(host.EnterFlashMode());
    EXPECT_FALSE(run.sim.InFlashMode());
    // The first entry command was used up by the failed EnterFlashMode above, so this one works.
    host.EntryCommand();
    EXPECT_TRUE(host.WaitFlashReady());
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kNoFlashMode), 1u);
}

TEST(Faults, NoIdsAnswers0xFFInTheFirstIdModeSessions) {
    FlashModeRun run(WithFaults({{FaultKind::kNoIds, 1}}));
    // The count is per ID mode session, not per read: both bytes are 0xFF, yet only one hit is
    // counted.
    EXPECT_EQ(run.flash.ReadIds(), std::make_pair(BYTE{0xFF}, BYTE{0xFF}));
    EXPECT_EQ(run.flash.ReadIds(), std::make_pair(BYTE{0xBF}, BYTE{0xD7}));
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kNoIds), 1u);
}

TEST(Faults, ReadStallStopsTheDriveAnsweringAtAReadStepUntilItLeavesFlashMode) {
    // Lets two read steps pass and stalls at the third. The poll step below must not use up one of
    // the two, or the read at 0x11 would already fail.
    FlashModeRun run(WithFaults({{FaultKind::kReadStall, 1, 2}}, 10, 0x5A));
    AtapiHost host;
    run.flash.AddressStep(0x20);
    EXPECT_EQ(run.flash.PollStep(0), 0x5A);  // a poll step is no read step
    EXPECT_EQ(run.flash.Read(0x10), 0x5A);
    EXPECT_EQ(run.flash.Read(0x11), 0x5A);
    EXPECT_EQ(run.flash.Read(0x12), 0xFF);  // the third read step brings no byte
    EXPECT_EQ(host.Status(), kBsy);
    EXPECT_EQ(host.AltStatus(), kBsy);
    EXPECT_EQ(run.flash.Read(0x10), 0xFF);
    run.flash.Command(0xA0);
    run.flash.Write(0x40, 0x00);  // a byte program that the drive does not pass on
    EXPECT_EQ(host.Status(), kBsy);

    host.LeaveCommand();
    EXPECT_FALSE(run.sim.InFlashMode());
    ASSERT_TRUE(host.EnterFlashMode());
    EXPECT_EQ(run.flash.Read(0x12), 0x5A);
    // The program sent during the stall must be lost: the byte is still the 0x5A fill and not
    // 0x00.
    EXPECT_EQ(run.sim.Flash()[0x40], 0x5A);
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kReadStall), 1u);
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(Faults, AllocFailMakesTheNthBlockAllocationFail) {
    HeapClearFailure();
    {
        // The count here picks a single allocation: the second one fails, while the first and the
        // third succeed, and one hit is counted.
        SimRun run(WithFaults({{FaultKind::kAllocFail, 2}}));
        void* first = HeapAlloc(kHeapBlockSize);
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(run.sim.FaultHits(FaultKind::kAllocFail), 0u);
        EXPECT_EQ(HeapAlloc(kHeapBlockSize), nullptr);
        EXPECT_EQ(run.sim.FaultHits(FaultKind::kAllocFail), 1u);
        void* third = HeapAlloc(kHeapBlockSize);
        EXPECT_NE(third, nullptr);
        HeapFree(first);
        HeapFree(third);
    }
    // Allocated after the block above has ended the simulator, to show that the fault does not
    // outlive it.
    void* after = HeapAlloc(kHeapBlockSize);  // the fault ends with its simulator
    EXPECT_NE(after, nullptr);
    HeapFree(after);
}

TEST(Faults, CombineAndCountEachOnItsOwn) {
    FlashModeRun run(WithFaults(
        {{FaultKind::kProgramFail, 1}, {FaultKind::kEraseFail, 1}, {FaultKind::kNoIds, 1}}, 10,
        0x00));
    EXPECT_EQ(run.flash.ReadIds().first, 0xFF);
    run.flash.SectorErase(0x5000);
    run.flash.WaitToggle(0);
    EXPECT_EQ(run.flash.Read(0x5000) & 0x80, 0x00);
    // The failed erase damaged only 0x5000, so 0x5001 is properly erased and reads 0xFF when its
    // program fails.
    EXPECT_EQ(run.flash.ProgramByte(0x5001, 0x12), 0xFF);
    EXPECT_EQ(run.flash.ProgramByte(0x5001, 0x12), 0x12);
    for (FaultKind kind : {FaultKind::kProgramFail, FaultKind::kEraseFail, FaultKind::kNoIds}) {
        EXPECT_EQ(run.sim.FaultHits(kind), 1u) << FaultName(kind);
    }
    // A fault that was not configured reports no hits.
    EXPECT_EQ(run.sim.FaultHits(FaultKind::kPageFail), 0u);
}

}  // namespace
}  // namespace km7::sim::test
