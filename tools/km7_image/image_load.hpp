// An image file read window by window through the program's own readers, exactly as the update
// reads it, with what the identity search found after each window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/image_state.hpp"
#include "platform/types.hpp"
#include "tools/km7_image/identity_fields.hpp"

namespace km7::imagetool {

enum class ImageKind { kHex, kBinary };

struct ImageWindow {
    std::vector<BYTE> bytes;             // the 65 536 bytes the banks held, 0xFF fill included
    bool searched = false;               // the update searched bank 0 at the end of this window
    std::optional<IdentityBlock> found;  // what that search took from this window
    IdentityBlock inquiry{};             // the block the update copies after this window
    // A HEX image's last window is never searched: what a search would have taken there.
    std::optional<IdentityBlock> unsearched;
};

struct LoadedImage {
    std::string path;
    ImageKind kind = ImageKind::kHex;
    std::vector<ImageWindow> windows;
};

// The regular file that `path` names, matched without regard to case as the update does;
// ToolError when there is none, or when it is a FIFO, a device or a directory.
std::string ExistingPath(const std::string& path);
// As the update reads it: HEX for a name ending in .HEX, binary for .KBN (any case); for
// other names by content, HEX when the first character that is no blank or line end is ':'.
ImageKind DetectKind(const std::string& path);
const char* KindName(ImageKind kind);

// ToolError naming the file, the window and the record or offset where the image is
// malformed, with the message the update would end with; also for more windows than the
// drive's flash addresses cover, a binary image judged by its size before it is read, a HEX
// image as soon as it passes that many.
LoadedImage LoadImage(const std::string& path, ImageKind kind);

// The image as LoadImage gives it, built from what the update's image check (CheckImage) read
// of `path` and still holds, without reading the file again; none when the check kept no
// image or stopped at more windows than the flash addresses cover. ToolError as LoadImage for
// a file refused by its size.
std::optional<LoadedImage> CheckedImage(ImageState& image, const std::string& path, ImageKind kind);

}  // namespace km7::imagetool
