/*
 * Identifies simulated chips of each table row, and chips that answer oddly or not at all. The
 * call returns 1 when its cycles went through, whether or not the chip is known, so the tests look
 * at the row that was stored.
 */
#include <gtest/gtest.h>

#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "flash/flash_access.hpp"
#include "tests/flash/flash_sim_fixture.hpp"
#include "tests/flash/typed_chip_table.hpp"

namespace km7::test {
namespace {

using IdentifySim = FlashSimTest;

TEST_F(IdentifySim, EveryChipIsFoundAndLeftInReadMode) {
    for (int row = 0; row < 66; ++row) {
        SCOPED_TRACE(row);
        // Byte-programming rows do not store a unit, so without this reset the page size of an
        // earlier row would remain.
        chip = ChipState{};
        sim::SimConfig config;
        config.chip.row = row;
        config.flashIn.assign(kTypedChips[row].sizeKb * KB, 0x3C);
        Start(std::move(config));
        ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
        // Row 24 answers the IDs of row 5, which comes first.
        const int expected = row == 24 ? 5 : row;
        EXPECT_EQ(chip._bFlashId, expected);
        const TypedChip& typed = kTypedChips[expected];
        EXPECT_EQ(chip._eWrtMd, typed.byteProgram ? WRT_JEDEC : WRT_ATMEL);
        EXPECT_EQ(chip._wWRITE_SEC_SIZE, typed.byteProgram ? 128 : typed.unitBytes);
        BYTE bRWData = 0;
        // In ID mode address 0 answers the manufacturer byte, so getting the fill value back shows
        // that the chip reads its array again.
        ASSERT_EQ(fgFlashBRead(link._position, 0, &bRWData), 1);
        EXPECT_EQ(bRWData, 0x3C);
        // Start replaces the simulator and tear-down sees only the last one, so violations are
        // checked here for each row.
        ASSERT_TRUE(simulator->Violations().empty());
    }
}

TEST_F(IdentifySim, SharedIdsGiveTheLowerRow) {
    StartWithRow(24);
    ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
    EXPECT_EQ(chip._bFlashId, 5);
    EXPECT_STREQ(_rManuInfo[chip._bFlashId].pcFlashStr, "IMT(IM29F004T)(+5.0V)");
}

TEST_F(IdentifySim, Row18StaysOnlyWhenItsConfirmationBytesAgree) {
    for (BYTE confirm : {0x7F, 0x00, 0xFF}) {
        SCOPED_TRACE(confirm);
        chip = ChipState{};
        sim::SimConfig config;
        config.chip.row = 18;
        config.chip.confirmByte = confirm;
        Start(std::move(config));
        ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
        // Of the three values only 0x7F confirms row 18; with the others the chip becomes unknown
        // instead of falling to another row.
        EXPECT_EQ(chip._bFlashId, confirm == 0x7F ? 18 : kUnknownChipRow);
    }
}

TEST_F(IdentifySim, ContinuationIdsAreReadBehindTheFirstPage) {
    for (int row : {2, 52}) {
        SCOPED_TRACE(row);
        sim::SimConfig config;
        config.chip.row = row;
        config.chip.idsBehindContinuation = true;
        Start(std::move(config));
        ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
        EXPECT_EQ(chip._bFlashId, row);
    }
}

TEST_F(IdentifySim, ChipThatDoesNotAnswerIsTheEndRow) {
    sim::SimConfig config;
    config.faults.push_back({sim::FaultKind::kNoIds});
    Start(std::move(config));
    ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
    EXPECT_EQ(chip._bFlashId, kUnknownChipRow);
    EXPECT_EQ(chip._eWrtMd, WRT_ATMEL);
    // This 0 comes from the end row and replaces the default 128, so a caller must look at the row
    // before it steps by this size.
    EXPECT_EQ(chip._wWRITE_SEC_SIZE, 0);
    EXPECT_STREQ(_rManuInfo[chip._bFlashId].pcFlashStr, "Unknown Flash Memory");
}

TEST_F(IdentifySim, ChipWithUnlistedIdsIsTheEndRow) {
    sim::SimConfig config;
    config.chip.ids = std::pair<BYTE, BYTE>{0x12, 0x34};
    Start(std::move(config));
    ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
    EXPECT_EQ(chip._bFlashId, kUnknownChipRow);
}

}  // namespace
}  // namespace km7::test
