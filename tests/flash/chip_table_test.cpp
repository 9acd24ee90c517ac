#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string_view>

#include "flash/chip_table.hpp"
#include "tests/flash/typed_chip_table.hpp"

namespace km7 {
namespace {

TEST(ChipTable, HoldsSixtySixChipsAndTheEndRow) {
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
        ASSERT_NE(std::memchr(row.pcFlashStr, '\0', sizeof row.pcFlashStr), nullptr);
        EXPECT_EQ(std::string_view(row.pcFlashStr), chip.name);
    }
}

TEST(ChipTable, StartsWithNoChipAndUnitsOf128Bytes) {
    _bFlashId = 3;
    _eWrtMd = WRT_JEDEC;
    _wWRITE_SEC_SIZE = 256;
    ResetFlashState();
    EXPECT_EQ(_bFlashId, kUnknownChipRow);
    EXPECT_EQ(_eWrtMd, WRT_ATMEL);
    EXPECT_EQ(_wWRITE_SEC_SIZE, 128);
}

}  // namespace
}  // namespace km7
