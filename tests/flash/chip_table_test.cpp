/*
 * Guards the chip table by comparing it with a second listing, kTypedChips, and its trait fields
 * with a short list of exceptions. Rows are compared by index, so one that is inserted, dropped or
 * moved shows up as well as a wrong value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string_view>

#include "flash/chip_state.hpp"
#include "flash/chip_table.hpp"
#include "tests/flash/typed_chip_table.hpp"

namespace km7 {
namespace {

TEST(ChipTable, HoldsSixtySixChipsAndTheEndRow) {
    // Chips take rows 0 to 65 and the end row is 66, so its index is also the number of chips.
    EXPECT_EQ(std::size(_rManuInfo), 67u);
    EXPECT_EQ(kUnknownChipRow, 66);
}

TEST(ChipTable, EveryRowAsListed) {
    for (const test::TypedChip& chip : test::kTypedChips) {
        SCOPED_TRACE(chip.row);
        const strucManuInfo& row = _rManuInfo[chip.row];
        EXPECT_EQ(row.bManuId, chip.manu);
        EXPECT_EQ(row.bDevId, chip.dev);
        EXPECT_EQ(row.eWrt, chip.byteProgram ? WRT_JEDEC : WRT_ATMEL);
        EXPECT_EQ(row.dSize, chip.sizeKb * test::KB);
        EXPECT_EQ(row.dSecSize, chip.unitBytes);
        // The string_view below searches for the terminator, so it must first be known to lie
        // inside the array; a failed ASSERT leaves before that read.
        ASSERT_NE(std::memchr(row.pcFlashStr, '\0', sizeof row.pcFlashStr), nullptr);
        EXPECT_EQ(std::string_view(row.pcFlashStr), chip.name);
    }
}

// The chips that erase, programming or identification treat apart from the rest of the table.
TEST(ChipTable, TraitsSetApartTheChipsThatNeedThem) {
    struct Expected {
        BYTE eraseCmd = 0x30;
        bool wholeChip = false;
        eByteQuirk quirk = BYTE_PLAIN;
        bool confirm = false;
        BYTE sameIdsAs = kNoEarlierRow;
    };
    // Every row starts with the defaults, so the loop below also catches a trait set on a row that
    // is not named here.
    Expected expected[67];
    expected[0].eraseCmd = 0x50;    // 0xBF/0xD8
    expected[56].eraseCmd = 0x50;   // 0xDA/0xA1
    for (int row : {32, 42, 43}) {  // 0xDA/0x0B, 0x1F/0x05, 0x1F/0x04
        expected[row].wholeChip = true;
    }
    for (int row : {1, 14, 15, 39, 40}) {  // manufacturer 0x37
        expected[row].quirk = BYTE_STATUS_READ;
    }
    for (int row : {35, 36, 37}) {  // manufacturer 0x01
        expected[row].quirk = BYTE_EXTRA_POLL;
    }
    expected[18].confirm = true;  // 0x8C/0x00
    expected[24].sameIdsAs = 5;   // 0x7F/0xAF
    for (int row = 0; row < 67; ++row) {
        SCOPED_TRACE(row);
        const strucChipTraits& traits = _rManuInfo[row].traits;
        EXPECT_EQ(traits.bSectorEraseCmd, expected[row].eraseCmd);
        EXPECT_EQ(traits.fgWholeChip != 0, expected[row].wholeChip);
        EXPECT_EQ(traits.eQuirk, expected[row].quirk);
        EXPECT_EQ(traits.fgConfirmIds != 0, expected[row].confirm);
        EXPECT_EQ(traits.bSameIdsAs, expected[row].sameIdsAs);
    }
}

TEST(ChipTable, AFreshChipStateHasNoChipAndUnitsOf128Bytes) {
    const ChipState chip;
    EXPECT_EQ(chip._bFlashId, kUnknownChipRow);
    EXPECT_EQ(chip._eWrtMd, WRT_ATMEL);
    // A byte-programming chip keeps this 128, because identification stores a unit only for
    // page-write rows.
    EXPECT_EQ(chip._wWRITE_SEC_SIZE, 128);
}

}  // namespace
}  // namespace km7
