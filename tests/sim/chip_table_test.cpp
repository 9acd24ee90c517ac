// Every row of the chip table, probed through the ports: the IDs it answers, the size at
// which addresses alias, and how much one sector erase or one page write covers.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/sim_host.hpp"

namespace km7::sim::test {
namespace {

// Checks a hand-written table of chip facts against the simulated chip, using only what port
// cycles can show. For each row, the test at the end reads the IDs, then has ProbedSize find where
// address 0 repeats and ProbedBlock count how many bytes one erase or page write turned 0xFF. Each
// probe starts its own FlashModeRun on a freshly filled image, so no probe sees what an earlier
// one left in the flash. The fill decides what can be seen: 0xFF around a single 0x00 marker for
// the size, all 0x00 for the block.
enum Method { kBytes, kPages };
// Stands in eraseCode for a row that takes no sector erase code at all; it is a marker and is not
// itself sent to the chip.
constexpr BYTE kChipEraseOnly = 0x00;

struct RowFacts {
    // An ID pair does not identify a row: rows 5 and 24 both answer 0x7F, 0xAF, but hold 512 KB
    // and 256 KB. That is why chips are chosen by row here.
    BYTE manufacturer;
    BYTE device;
    Method method;
    DWORD sizeKb;
    DWORD block;  // sector, or page
    BYTE eraseCode = 0x30;
};

// Indexed by row, as the chip table lists them.
const RowFacts kTable[] = {
    {0xBF, 0xD8, kBytes, 1024, 0x10000, 0x50},
    {0x37, 0x86, kBytes, 512, 0x10000},
    {0x1F, 0x13, kBytes, 512, 0x4000},
    {0x1C, 0x04, kBytes, 512, 0x10000},
    {0x7F, 0xAE, kBytes, 512, 0x400},
    {0x7F, 0xAF, kBytes, 512, 0x400},
    {0xC2, 0xB6, kBytes, 512, 0x2000},
    {0xC2, 0xB5, kBytes, 512, 0x2000},
    {0xC2, 0x4F, kBytes, 512, 0x10000},
    {0xC2, 0xA4, kBytes, 512, 0x10000},
    {0xBF, 0xD7, kBytes, 512, 0x1000},
    {0xBF, 0xB7, kBytes, 512, 0x1000},
    {0xBF, 0x87, kBytes, 512, 0x1000},
    {0xDA, 0x46, kPages, 512, 0x100},
    {0x37, 0x8C, kBytes, 256, 0x2000},
    {0x37, 0x0D, kBytes, 256, 0x2000},
    {0x1F, 0x07, kBytes, 256, 0x2000},
    {0x1F, 0x08, kBytes, 256, 0x2000},
    {0x8C, 0x00, kBytes, 256, 0x2000},
    {0x1C, 0x92, kBytes, 256, 0x2000},
    {0x1C, 0x97, kBytes, 256, 0x2000},
    {0xAD, 0xB0, kBytes, 256, 0x10000},
    {0x7F, 0xA1, kBytes, 256, 0x200},
    {0x7F, 0xA2, kBytes, 256, 0x200},
    {0x7F, 0xAF, kBytes, 256, 0x200},
    {0x40, 0x02, kBytes, 256, 0x200},
    {0x40, 0xA2, kBytes, 256, 0x200},
    {0xC2, 0xB0, kBytes, 256, 0x2000},
    {0xC2, 0x34, kBytes, 256, 0x2000},
    {0x9D, 0x1D, kBytes, 256, 0x20000},
    {0xBF, 0xB6, kBytes, 256, 0x1000},
    {0xBF, 0xD6, kBytes, 256, 0x1000},
    {0xDA, 0x0B, kBytes, 256, 0x20000, kChipEraseOnly},
    {0xDA, 0x45, kPages, 256, 0x80},
    {0xDA, 0xB5, kBytes, 256, 0x1000},
    {0x01, 0x20, kBytes, 128, 0x4000},
    {0x01, 0xED, kBytes, 128, 0x1000},
    {0x01, 0x6D, kBytes, 128, 0x1000},
    {0x9D, 0x1C, kBytes, 128, 0x1000},
    {0x37, 0xA1, kBytes, 128, 0x1000},
    {0x37, 0x4C, kBytes, 128, 0x1000},
    {0x1F, 0xD5, kPages, 128, 0x80},
    {0x1F, 0x05, kBytes, 128, 0x2000, kChipEraseOnly},
    {0x1F, 0x04, kBytes, 128, 0x2000, kChipEraseOnly},
    {0x40, 0x01, kBytes, 128, 0x200},
    {0x40, 0xA1, kBytes, 128, 0x200},
    {0xC2, 0x18, kBytes, 128, 0x1000},
    {0xC2, 0x19, kBytes, 128, 0x1000},
    {0xBF, 0x01, kBytes, 128, 0x1000},
    {0xBF, 0x07, kPages, 128, 0x80},
    {0xBF, 0xD5, kBytes, 128, 0x1000},
    {0xBF, 0xB5, kBytes, 128, 0x1000},
    {0x7F, 0xA0, kBytes, 128, 0x200},
    {0x7F, 0xA3, kBytes, 128, 0x200},
    {0xDA, 0xC1, kPages, 128, 0x80},
    {0xDA, 0x06, kPages, 128, 0x80},
    {0xDA, 0xA1, kBytes, 128, 0x1000, 0x50},
    {0x20, 0x20, kBytes, 128, 0x4000},
    {0x1F, 0x03, kBytes, 64, 0x10000},
    {0x1F, 0x5D, kPages, 64, 0x80},
    {0x1F, 0x3D, kPages, 64, 0x80},
    {0xC2, 0x17, kBytes, 64, 0x1000},
    {0xBF, 0x5D, kPages, 64, 0x80},
    {0xBF, 0xB4, kBytes, 64, 0x1000},
    {0xBF, 0xD4, kBytes, 64, 0x1000},
    {0xDA, 0xC8, kPages, 64, 0x80},
};
// The test loops to a literal 66 and indexes kTable with it, so a row added or dropped has to stop
// the build here.
static_assert(std::size(kTable) == 66);

SimConfig RowFilled(int row, BYTE fill) {
    SimConfig config;
    config.chip.row = row;
    // The row must be set before this line, because ChipSize derives the image length from it.
    config.flashIn.assign(ChipSize(config.chip), fill);
    return config;
}

// The smallest power of two from 64 KB on at which address 0 comes back.
DWORD ProbedSize(int row) {
    SimConfig config = RowFilled(row, 0xFF);
    config.flashIn[0] = 0x00;
    FlashModeRun run(config);
    // A 256 KB chip reads 0xFF at 0x10000 and 0x20000, then the 0x00 of address 0 at 0x40000. A 1
    // MB chip shows no repeat in the loop and gets the value after it.
    for (DWORD size = 0x10000; size < 0x100000; size *= 2) {
        if (run.flash.ReadAt(size) == 0x00) {
            return size;
        }
    }
    return 0x100000;
}

// The bytes one erase at address 0 (or one page write of a single byte there) turned 0xFF.
DWORD ProbedBlock(int row, const RowFacts& facts) {
    FlashModeRun run(RowFilled(row, 0x00));
    if (facts.method == kPages) {
        const BYTE one[] = {0x00};
        run.flash.PageWrite(0, one);
    } else {
        // A chip with chip erase only is still sent 0x30, to show that it erases nothing.
        run.flash.SectorErase(0, facts.eraseCode == kChipEraseOnly ? 0x30 : facts.eraseCode);
    }
    const std::span<const BYTE> flash = run.sim.Flash();
    DWORD turned = 0;
    for (BYTE b : flash) {
        turned += b == 0xFF ? 1 : 0;
    }
    // The page's one loaded byte is 0x00 and so is not counted, although it belongs to the page: a
    // 128-byte page turns 127 bytes, plus 1.
    return facts.method == kPages ? turned + 1 : turned;
}

TEST(ChipTable, EveryRowAnswersItsIdsAliasesAtItsSizeAndErasesItsBlock) {
    for (int row = 0; row < 66; ++row) {
        const RowFacts& facts = kTable[row];
        {
            FlashModeRun run(RowFilled(row, 0xFF));
            const auto [manufacturer, device] = run.flash.ReadIds();
            EXPECT_EQ(manufacturer, facts.manufacturer) << "row " << row;
            EXPECT_EQ(device, facts.device) << "row " << row;
        }
        EXPECT_EQ(ProbedSize(row), facts.sizeKb * 1024) << "row " << row;
        const DWORD expectedBlock = facts.eraseCode == kChipEraseOnly ? 0 : facts.block;
        EXPECT_EQ(ProbedBlock(row, facts), expectedBlock) << "row " << row;
    }
}

}  // namespace
}  // namespace km7::sim::test
