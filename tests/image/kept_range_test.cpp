// What an update leaves of the chip: image sizes against chip sizes, the ranges worked out by
// hand from whole 64 KB windows written from address 0.
#include "image/kept_range.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace km7 {

void PrintTo(const FlashRange& range, std::ostream* out) {
    *out << std::hex << "0x" << range.dFirst << "-0x" << range.dLast;
}

namespace {

TEST(KeptRange, ImageSizesAgainstChipSizes) {
    struct Case {
        DWORD dImageEnd;
        DWORD dChipSize;
        std::optional<FlashRange> kept;
        std::optional<FlashRange> filled;
    };
    const Case cases[] = {
        // 100,000 = 0x186A0 bytes end inside window 1, which is written whole to 0x1FFFF.
        {100000, 0x80000, FlashRange{0x20000, 0x7FFFF}, FlashRange{0x186A0, 0x1FFFF}},
        {1, 0x40000, FlashRange{0x10000, 0x3FFFF}, FlashRange{0x00001, 0x0FFFF}},
        {0x10000, 0x20000, FlashRange{0x10000, 0x1FFFF}, std::nullopt},
        {0x10001, 0x100000, FlashRange{0x20000, 0xFFFFF}, FlashRange{0x10001, 0x1FFFF}},
        {0xF0000, 0x100000, FlashRange{0xF0000, 0xFFFFF}, std::nullopt},
        // Windows that reach the chip's end leave nothing of it.
        {0x20000, 0x20000, std::nullopt, std::nullopt},
        {0x80000, 0x80000, std::nullopt, std::nullopt},
        {200000, 0x40000, std::nullopt, FlashRange{0x30D40, 0x3FFFF}},
        {0x7FFFF, 0x80000, std::nullopt, FlashRange{0x7FFFF, 0x7FFFF}},
        // More windows than the chip has: nothing is kept (the update refuses the image).
        {0xA0000, 0x80000, std::nullopt, std::nullopt},
        {0xFFFFFFFF, 0x100000, std::nullopt, FlashRange{0xFFFFFFFF, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << "image end 0x" << c.dImageEnd << ", chip 0x" << c.dChipSize);
        EXPECT_EQ(KeptRange(c.dImageEnd, c.dChipSize), c.kept);
        EXPECT_EQ(FilledRange(c.dImageEnd), c.filled);
    }
}

TEST(KeptRange, TextNamesTheKeptAndTheWrittenRange) {
    EXPECT_EQ(KeptRangeText({0x20000, 0x7FFFF}),
              "flash 0x20000-0x7FFFF keeps its contents: the update writes the image's windows, "
              "0x00000-0x1FFFF, and leaves the rest of the chip as it was");
    EXPECT_EQ(KeptRangeText({0xF0000, 0xFFFFF}),
              "flash 0xF0000-0xFFFFF keeps its contents: the update writes the image's windows, "
              "0x00000-0xEFFFF, and leaves the rest of the chip as it was");
}

}  // namespace
}  // namespace km7
