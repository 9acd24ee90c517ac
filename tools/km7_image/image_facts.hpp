// What the update will make of a loaded image: the checksum it shows at its end, where each
// window's identity block lies, and the reasons it would refuse the image.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.hpp"
#include "tools/km7_image/image_load.hpp"

namespace km7::imagetool {

struct ImageFacts {
    WORD checksum = 0;  // 16-bit sum of every byte of every window, 0xFF fill included
    std::vector<std::optional<DWORD>> blockOffset;  // window offset of the block found
    std::vector<std::string> warnings;
};

ImageFacts Examine(const LoadedImage& image);

// Window offsets of identity headers in the window, in order.
std::vector<DWORD> HeaderOffsets(const std::vector<BYTE>& window);

}  // namespace km7::imagetool
