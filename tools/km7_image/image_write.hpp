// Writing an image: HEX (16-byte data records, an end-of-window record after each window but
// the last, then the end-of-file record) or binary (the windows byte for byte), chosen by the
// name's extension. The file is written beside its destination under a temporary name, read
// back through the program's readers, checked, and only then renamed: a failure at any step
// leaves the destination as it was. An existing file is replaced only when asked: a saved
// firmware may be the only copy of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/types.hpp"
#include "tools/km7_image/image_load.hpp"

namespace km7::imagetool {

using WindowBytes = std::vector<BYTE>;  // 65 536 bytes

// ".HEX" or ".KBN" in any case; UsageError for any other name.
ImageKind KindForName(const std::string& path);

// The HEX text of the windows; records whose 16 bytes are all 0xFF are left out, since the
// reader fills every window with 0xFF first.
std::string HexText(const std::vector<WindowBytes>& windows);

// The file that OUT writes. A file there whose name matches OUT ignoring case, as the update
// matches names, is refused with OutputExists unless `replace`; with it, that file is the one
// replaced, so that no second spelling appears beside it. Names that match more than one file
// are refused either way.
std::string OutputPath(const std::string& out, bool replace);

// `check` sees the image as read back and throws ToolError to refuse it. Without `replace`
// the image takes the name only while nothing holds it, and OutputExists is thrown when a
// file has appeared under it. Returns what was read back, under the destination's name.
LoadedImage WriteImage(const std::string& path, const std::vector<WindowBytes>& windows,
                       const std::function<void(const LoadedImage&)>& check, bool replace);

}  // namespace km7::imagetool
