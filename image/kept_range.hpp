// What an update leaves of the chip around the image. It erases and writes whole 64 KB windows
// from flash address 0 (window k is k*0x10000 to k*0x10000+0xFFFF), 0xFF where the image has
// no bytes, and never touches the flash past its last window.
#pragma once

#include <optional>
#include <string>

#include "platform/types.hpp"

namespace km7 {

struct FlashRange {
    DWORD dFirst;
    DWORD dLast;  // included

    bool operator==(const FlashRange&) const = default;
};

// The flash past the last window of an image that ends at flash address dImageEnd (one past
// its last byte), on a chip of dChipSize bytes: what the update leaves as it was. None when
// the windows reach the chip's end or pass it (an image the update refuses). dImageEnd is above
// 0: the update refuses an empty image.
std::optional<FlashRange> KeptRange(DWORD dImageEnd, DWORD dChipSize);

// The rest of the window that an image ending at dImageEnd ends inside, which the update
// fills with 0xFF; none for an image of whole windows.
std::optional<FlashRange> FilledRange(DWORD dImageEnd);

// "flash 0x20000-0x7FFFF keeps its contents: ...", one sentence without its full stop: the
// words km7 and km7-image both use.
std::string KeptRangeText(const FlashRange& kept);

}  // namespace km7
