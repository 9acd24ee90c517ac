#include <gtest/gtest.h>

#include "flash/chip_table.hpp"
#include "sim/chip_catalog.hpp"

namespace km7::test {
namespace {

// The program's table and traits and the simulator's catalog are typed apart; every row must
// describe the same chip in both, or an update could pass on the simulator and fail on the
// chip (or the reverse).
TEST(ChipRowsAgainstSimulator, EveryRowDescribesTheSameChip) {
    ASSERT_EQ(kChipRows, sim::kChipRowCount);
    for (int row = 0; row < kChipRows; ++row) {
        SCOPED_TRACE(row);
        const strucManuInfo& program = _rManuInfo[row];
        const strucChipTraits& traits = _rManuInfo[row].traits;
        const sim::ChipDescription& chip = sim::ChipRow(row);
        EXPECT_EQ(chip.manufacturer, program.bManuId);
        EXPECT_EQ(chip.device, program.bDevId);
        EXPECT_EQ(chip.pageWrite, program.eWrt == WRT_ATMEL);
        EXPECT_EQ(chip.size, program.dSize);
        EXPECT_EQ(chip.blockSize, program.dSecSize);
        // The simulated chip takes no sector erase where the program never sends one.
        const bool sectorErase = program.eWrt == WRT_JEDEC && !traits.fgWholeChip;
        EXPECT_EQ(chip.sectorEraseCode, sectorErase ? traits.bSectorEraseCmd : 0);
        EXPECT_EQ(chip.confirmsIds, traits.fgConfirmIds != 0);
    }
}

// A simulated chip built from a row's IDs is the chip of the row identification takes for them.
TEST(ChipRowsAgainstSimulator, IdsBuildTheRowIdentificationTakes) {
    ASSERT_EQ(kChipRows, sim::kChipRowCount);
    for (int row = 0; row < kChipRows; ++row) {
        SCOPED_TRACE(row);
        sim::ChipConfig config;
        config.ids = {{_rManuInfo[row].bManuId, _rManuInfo[row].bDevId}};
        const auto chip = sim::DescribeChip(config);
        ASSERT_TRUE(chip.has_value());
        const sim::ChipDescription& taken = sim::ChipRow(bIdentifiedRow(static_cast<BYTE>(row)));
        EXPECT_EQ(chip->size, taken.size);
        EXPECT_EQ(chip->blockSize, taken.blockSize);
        EXPECT_EQ(chip->pageWrite, taken.pageWrite);
    }
}

}  // namespace
}  // namespace km7::test
