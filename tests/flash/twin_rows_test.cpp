// Rows whose IDs other rows answer too, and the reads that tell their chips apart, on the
// memory bus: the chip's bytes at the lower offsets against the same offsets one smaller
// chip's size higher, read cycles only.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "flash/twin_rows.hpp"
#include "tests/flash/memory_bus.hpp"

namespace km7::test {
namespace {

constexpr DWORD kHalf = 0x40000;

// From the datasheets' table: rows 5 (512 KB) and 24 (256 KB) alone share their IDs (7F AF) and
// differ in size; every other row is its own smallest twin with none larger.
TEST(TwinRows, AreTheRowsWithTheSameIdsAndAnotherSize) {
    for (int row = 0; row < 66; ++row) {
        SCOPED_TRACE(row);
        const int smallest = row == 5 ? 24 : row;
        const int larger = row == 24 ? 5 : kNoEarlierRow;
        EXPECT_EQ(bSmallestTwin(static_cast<BYTE>(row)), smallest);
        EXPECT_EQ(bNextLargerTwin(static_cast<BYTE>(row)), larger);
        // A chip whose halves differ is taken as its own row.
        EXPECT_EQ(bRowReadsTake(static_cast<BYTE>(row)), row);
    }
    EXPECT_EQ(bLargestTwin(24), 5);
}

// An image past row 24's 256 KB that row 5's 512 KB would hold: no erase is safe on both.
// Past both sizes the chip is too small whichever it is, which the size check says.
TEST(TwinRows, AnImagePastTheSmallerSizeButWithinTheLargerHasNoSafeGeometry) {
    const struct {
        BYTE row;
        DWORD end;
        BYTE past;
    } cases[] = {
        {24, 0x40000, 0}, {24, 0x50000, 1}, {24, 0x80000, 1}, {24, 0x90000, 0},
        {5, 0x80000, 0},  {10, 0x80000, 0}, {22, 0x80000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << int(c.row) << " to " << std::hex << c.end);
        EXPECT_EQ(fgPastTwinRowSize(c.row, c.end), c.past);
    }
}

struct DecideCase {
    const char* what;
    BYTE startRow;  // as identification took it
    eTwinReads reads;
    std::function<void(MemoryBus&)> contents;  // over an erased 1 MB
    BYTE expectedRow;
};

void PrintTo(const DecideCase& c, std::ostream* os) { *os << c.what; }

// A 256 KB pattern with no run of equal bytes, at `base`.
void Firmware(MemoryBus& bus, DWORD base) {
    for (DWORD at = 0; at < kHalf; ++at) {
        bus.At(base + at) = static_cast<BYTE>((at * 7 + (at >> 8) * 13 + 1) & 0xFF);
    }
}

void Mirrored(MemoryBus& bus) {
    Firmware(bus, 0);
    Firmware(bus, kHalf);
}

const DecideCase kDecideCases[] = {
    {"erased", 5, TWIN_SAMPLE, [](MemoryBus&) {}, 24},
    {"erased, compared whole", 5, TWIN_WHOLE_HALF, [](MemoryBus&) {}, 24},
    {"the same 256 KB twice, as row 24 answers it", 5, TWIN_SAMPLE, Mirrored, 24},
    {"firmware in the upper half", 5, TWIN_SAMPLE, [](MemoryBus& bus) { Firmware(bus, kHalf); }, 5},
    {"firmware in the lower half", 5, TWIN_SAMPLE, [](MemoryBus& bus) { Firmware(bus, 0); }, 5},
    // Offset 0 is the first of the sample.
    {"one byte differs at offset 0", 5, TWIN_SAMPLE,
     [](MemoryBus& bus) {
         Mirrored(bus);
         bus.At(kHalf) ^= 0x01;
     },
     5},
    // Offset 1 is in no slice's sample: only the whole compare finds it.
    {"one byte differs at offset 1, sampled", 5, TWIN_SAMPLE,
     [](MemoryBus& bus) {
         Mirrored(bus);
         bus.At(kHalf + 1) ^= 0x80;
     },
     24},
    {"one byte differs at offset 1, compared whole", 5, TWIN_WHOLE_HALF,
     [](MemoryBus& bus) {
         Mirrored(bus);
         bus.At(kHalf + 1) ^= 0x80;
     },
     5},
    {"the last byte of the half differs, compared whole", 5, TWIN_WHOLE_HALF,
     [](MemoryBus& bus) {
         Mirrored(bus);
         bus.At(2 * kHalf - 1) ^= 0x10;
     },
     5},
    // Taken once, the reads start again from the smallest row.
    {"row 24 again, halves differing", 24, TWIN_SAMPLE,
     [](MemoryBus& bus) { Firmware(bus, kHalf); }, 5},
};

class TwinReadsTest : public ::testing::TestWithParam<DecideCase> {};

TEST_P(TwinReadsTest, TakeTheRowTheHalvesShowWithReadsAlone) {
    const DecideCase& c = GetParam();
    VirtualClock clock;
    MemoryBus bus(clock);
    c.contents(bus);
    ChipState chip;
    chip._bFlashId = c.startRow;
    chip._eWrtMd = WRT_JEDEC;

    ASSERT_EQ(fgTellTwinsApart(bus, chip, c.reads), 1);

    EXPECT_EQ(chip._bFlashId, c.expectedRow);
    ASSERT_FALSE(bus.Cycles().empty());
    for (const std::string& cycle : bus.Cycles()) {
        EXPECT_TRUE(cycle.rfind("read ", 0) == 0 || cycle.rfind("select ", 0) == 0) << cycle;
    }
    // A19-A17 back at 0 for what follows, as identification left them.
    EXPECT_EQ(bus.Cycles().back(), "select 0000");
}

INSTANTIATE_TEST_SUITE_P(Contents, TwinReadsTest, ::testing::ValuesIn(kDecideCases));

// The sample: one byte in each 4 KB of the lower half, A0 taking both values, each read
// after the selection of its 128 KB block and then the same offset 256 KB higher.
TEST(TwinReads, SampleOneByteInEvery4KbAgainstTheSameOffsetHigher) {
    VirtualClock clock;
    MemoryBus bus(clock);
    ChipState chip;
    chip._bFlashId = 5;
    ASSERT_EQ(fgTellTwinsApart(bus, chip, TWIN_SAMPLE), 1);

    const std::vector<std::string>& cycles = bus.Cycles();
    ASSERT_EQ(cycles.size(), 64u * 4 + 1);
    std::set<DWORD> slices;
    std::set<DWORD> a0;
    for (std::size_t pair = 0; pair < 64; ++pair) {
        SCOPED_TRACE(pair);
        unsigned low = 0;
        unsigned high = 0;
        unsigned select = 0;
        ASSERT_EQ(std::sscanf(cycles[pair * 4].c_str(), "select %X", &select), 1);
        EXPECT_EQ(std::sscanf(cycles[pair * 4 + 1].c_str(), "read %X FF", &low), 1);
        EXPECT_EQ(select, low);
        ASSERT_EQ(std::sscanf(cycles[pair * 4 + 2].c_str(), "select %X", &select), 1);
        EXPECT_EQ(std::sscanf(cycles[pair * 4 + 3].c_str(), "read %X FF", &high), 1);
        EXPECT_EQ(select, high);
        EXPECT_LT(low, kHalf);
        EXPECT_EQ(high, low + kHalf);
        slices.insert(low / 0x1000);
        a0.insert(low & 1);
    }
    EXPECT_EQ(slices.size(), 64u);
    EXPECT_EQ(a0.size(), 2u);
}

// Every other chip: not a single cycle.
TEST(TwinReads, OtherRowsAreLeftWithoutACycle) {
    for (BYTE row : {0, 4, 10, 22, 25, 66}) {
        SCOPED_TRACE(row);
        VirtualClock clock;
        MemoryBus bus(clock);
        ChipState chip;
        chip._bFlashId = row;
        ASSERT_EQ(fgTellTwinsApart(bus, chip, TWIN_WHOLE_HALF), 1);
        EXPECT_EQ(chip._bFlashId, row);
        EXPECT_TRUE(bus.Cycles().empty());
    }
}

// A read the drive is not ready for ends the reads with 0, the row as identification left it.
TEST(TwinReads, AFailedReadEndsThemWithZero) {
    for (int failing : {1, 2, 60}) {
        SCOPED_TRACE(failing);
        VirtualClock clock;
        MemoryBus bus(clock);
        bus.FailCyclesFrom(failing);
        ChipState chip;
        chip._bFlashId = 5;
        EXPECT_EQ(fgTellTwinsApart(bus, chip, TWIN_SAMPLE), 0);
        EXPECT_EQ(chip._bFlashId, 5);
    }
}

}  // namespace
}  // namespace km7::test
