/*
 * Rounds an image's end up to a whole window and splits the flash after the image there: filled
 * bytes below that point, kept flash from it on.
 */
#include "image/kept_range.hpp"

#include <cstdint>
#include <cstdio>

#include "image/banks.hpp"

namespace km7 {
namespace {

// One past the last window an image ending at dImageEnd occupies; 64 bits, since a window
// past 4 GiB would wrap.
std::uint64_t WindowsEnd(DWORD dImageEnd) {
    // Rounds up and leaves a whole multiple as it is: with 64 KB windows 0x1F000 gives 0x20000,
    // and 0x20000 stays 0x20000.
    return (std::uint64_t{dImageEnd} + kWindowSize - 1) / kWindowSize * kWindowSize;
}

}  // namespace

std::optional<FlashRange> KeptRange(DWORD dImageEnd, DWORD dChipSize) {
    const std::uint64_t qwEnd = WindowsEnd(dImageEnd);
    // Past this test qwEnd is below a 32-bit size, so the cast below cannot cut it and the range
    // holds at least one byte.
    if (qwEnd >= dChipSize) {
        return std::nullopt;
    }
    return FlashRange{static_cast<DWORD>(qwEnd), dChipSize - 1};
}

std::optional<FlashRange> FilledRange(DWORD dImageEnd) {
    const std::uint64_t qwEnd = WindowsEnd(dImageEnd);
    if (qwEnd == dImageEnd) {
        return std::nullopt;
    }
    // Taking 1 off before the cast lets a window that ends at 4 GiB still fit: 0x100000000 becomes
    // 0xFFFFFFFF.
    return FlashRange{dImageEnd, static_cast<DWORD>(qwEnd - 1)};
}

std::string KeptRangeText(const FlashRange& kept) {
    char pcText[160];
    std::snprintf(pcText, sizeof pcText,
                  "flash 0x%05lX-0x%05lX keeps its contents: the update writes the image's "
                  "windows, 0x00000-0x%05lX, and leaves the rest of the chip as it was",
                  static_cast<unsigned long>(kept.dFirst), static_cast<unsigned long>(kept.dLast),
                  static_cast<unsigned long>(kept.dFirst - 1));
    return pcText;
}

}  // namespace km7
