/*
 * Pins down the register cycles behind flash commands, the toggle wait and chip identification.
 * Each test prepares what the drive answers, calls the function on the recording bus and, where
 * the sequence matters, compares the whole trace with lines joined from the fixture's builders, so
 * an extra, lost or reordered cycle fails it. Where a wait has to run out, the responder itself
 * moves the virtual clock.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "flash/flash_access.hpp"
#include "flash/operation_bounds.hpp"
#include "tests/flash/flash_bus_fixture.hpp"

namespace km7::test {
namespace {

using ChipCommands = FlashBusTest;

TEST_F(ChipCommands, ProgramCommandIsThreeUnlockedWrites) {
    ASSERT_EQ(fgFlashCmd(flash, 0xA0), 1);
    EXPECT_EQ(Trace(), (Lines{
                           "W8 1F2 15", "W8 1F5 55", "W8 1F4 55", "R8 1F7 70",  //
                           "W8 1F3 AA", "W8 1F2 60", "W8 1F2 42", "W8 1F2 01",  //
                           "W8 1F2 15", "W8 1F5 2A", "W8 1F4 AA", "R8 1F7 70",  //
                           "W8 1F3 55", "W8 1F2 60", "W8 1F2 42", "W8 1F2 01",  //
                           "W8 1F2 15", "W8 1F5 55", "W8 1F4 55", "R8 1F7 70",  //
                           "W8 1F3 A0", "W8 1F2 60", "W8 1F2 42", "W8 1F2 01",  //
                       }));
}

TEST_F(ChipCommands, EraseConfirmGoesToTheSectorWithItsA16) {
    ASSERT_EQ(fgFlashErsCmd(flash, 0x34000, 0x30), 1);
    // Bit 16 of 0x34000 shows up as 0x80 in each sector-count value: 0x15 becomes 0x95, and 0x60,
    // 0x42, 0x01 become 0xE0, 0xC2, 0x81. The unlock addresses lie below 0x10000 and keep the
    // plain values.
    EXPECT_EQ(Trace(), (WriteCycles(0x5555, 0xAA) + WriteCycles(0x2AAA, 0x55) +
                        Lines{"W8 1F2 95", "W8 1F5 40", "W8 1F4 00", "R8 1F7 70", "W8 1F3 30",
                              "W8 1F2 E0", "W8 1F2 C2", "W8 1F2 81"}));
}

TEST_F(ChipCommands, ACommandStopsAtItsFirstFailedCycle) {
    int statusReads = 0;
    bus.SetResponder([&](WORD port, bool) -> WORD {
        clock.Advance(1000);
        ++statusReads;
        return port == 0x1F7 ? 0x00 : 0xFF;
    });
    EXPECT_EQ(fgFlashCmd(flash, 0x90), 0);
    EXPECT_EQ(fgFlashErsCmd(flash, 0x1000, 0x30), 0);
    EXPECT_GT(statusReads, 0);
    // The data byte goes out only after a ready status, so not even the first unlock byte may
    // reach 0x1F3.
    for (const std::string& line : Trace()) {
        EXPECT_NE(line.substr(0, 6), "W8 1F3");
    }
}

TEST_F(ChipCommands, ToggleWaitEndsWhenBit6Agrees) {
    // Discarded, then 0x40 / 0x00 / 0x40 toggle; 0xFF agrees with 0x40 on bit 6 alone.
    bus.Script(0x1F3, {0x00, 0x40, 0x00, 0x40, 0xFF});
    // Once the script is used up, reads give 0x00. A wait that compared whole bytes would not stop
    // at 0x40 and 0xFF and would add reads to the trace.
    flashByte = 0x00;
    ASSERT_EQ(fgWaitToggle(flash, chip, kSectorEraseLimitMicros), 1);
    EXPECT_EQ(chip._fgChipStuck, 0);
    EXPECT_EQ(Trace(), ReadCycles(0, 0x00) + ReadCycles(0, 0x40) + ReadCycles(0, 0x00) +
                           ReadCycles(0, 0x40) + ReadCycles(0, 0xFF));
}

TEST_F(ChipCommands, ToggleWaitThatNeverEndsGivesUpAfterItsBoundAndMarksTheChipStuck) {
    BYTE toggling = 0x00;
    bus.SetResponder([&](WORD port, bool) -> WORD {
        if (port == 0x1F7) {
            return 0x70;
        }
        clock.Advance(1000);
        toggling ^= 0x40;
        return toggling;
    });
    const std::uint64_t bound = 5'000'000;
    EXPECT_EQ(fgWaitToggle(flash, chip, bound), 0);
    EXPECT_GT(clock.NowMicros(), bound);
    EXPECT_LE(clock.NowMicros(), bound + 2000);
    EXPECT_EQ(chip._fgChipStuck, 1);
}

TEST_F(ChipCommands, Row18RefusedByItsThirdConfirmationByte) {
    // 0x8C/0x00 selects row 18, which must be confirmed by 0x7F at addresses 4, 8 and 12. The last
    // answers 0x12, so the end row is taken, yet the call returns 1: the cycles worked, only the
    // chip is unknown.
    bus.Script(0x1F3, {0x8C, 0x00, 0x7F, 0x7F, 0x12});
    ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
    EXPECT_EQ(chip._bFlashId, kUnknownChipRow);
    EXPECT_EQ(chip._eWrtMd, WRT_ATMEL);
    EXPECT_EQ(chip._wWRITE_SEC_SIZE, 0);
    EXPECT_EQ(Trace(), CommandCycles(0x90) + ReadCycles(0, 0x8C) + ReadCycles(1, 0x00) +
                           CommandCycles(0x90) + ReadCycles(4, 0x7F) + CommandCycles(0x90) +
                           ReadCycles(8, 0x7F) + CommandCycles(0x90) + ReadCycles(12, 0x12) +
                           CommandCycles(0xF0));
}

TEST_F(ChipCommands, ContinuationIdsAreReadAgainAt0x100) {
    // A first pair of 0x7F/0x7F leads to a second pair at 0x100 and 0x101, read without a new 0x90
    // command; 0x1F/0x13 is row 2.
    bus.Script(0x1F3, {0x7F, 0x7F, 0x1F, 0x13});
    ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
    EXPECT_EQ(chip._bFlashId, 2);
    EXPECT_EQ(chip._eWrtMd, WRT_JEDEC);
    EXPECT_EQ(chip._wWRITE_SEC_SIZE, 128);
    EXPECT_EQ(Trace(), CommandCycles(0x90) + ReadCycles(0, 0x7F) + ReadCycles(1, 0x7F) +
                           ReadCycles(0x100, 0x1F) + ReadCycles(0x101, 0x13) + CommandCycles(0xF0));
}

TEST_F(ChipCommands, ContinuationMakerWithItsOwnDeviceIdIsNotReadAgain) {
    bus.Script(0x1F3, {0x7F, 0xA3});
    ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
    EXPECT_EQ(chip._bFlashId, 53);
    EXPECT_EQ(Trace(), CommandCycles(0x90) + ReadCycles(0, 0x7F) + ReadCycles(1, 0xA3) +
                           CommandCycles(0xF0));
}

TEST_F(ChipCommands, PageSizeBecomesTheWriteUnit) {
    struct Case {
        BYTE manu;
        BYTE dev;
        BYTE row;
        WORD unit;  // the write-unit size afterwards
    };
    // 77 is no unit of the rows used, so 128 for row 62 shows that the size was stored and not
    // left from the default of a fresh ChipState.
    for (const Case& c :
         {Case{0xDA, 0x46, 13, 256}, Case{0xBF, 0x5D, 62, 128}, Case{0xBF, 0xD7, 10, 77}}) {
        SCOPED_TRACE(c.row);
        chip = ChipState{};
        chip._wWRITE_SEC_SIZE = 77;  // a byte-programming row leaves whatever is there
        bus.Script(0x1F3, {c.manu, c.dev});
        ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
        EXPECT_EQ(chip._bFlashId, c.row);
        EXPECT_EQ(chip._wWRITE_SEC_SIZE, c.unit);
    }
}

}  // namespace
}  // namespace km7::test
