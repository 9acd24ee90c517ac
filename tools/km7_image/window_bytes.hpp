// Raw input for `make`: a binary file cut into 64 KB windows, the rest of the last one 0xFF.
#pragma once

#include <string>
#include <vector>

#include "tools/km7_image/image_write.hpp"

namespace km7::imagetool {

// One window per started 64 KB; ToolError for an unreadable, empty or irregular file (FIFO,
// device, directory), or more than kMaxImageWindows windows of data (judged by its size,
// before reading).
std::vector<WindowBytes> ReadWindows(const std::string& path);
// `windows` grown with erased windows to `count`; ToolError where that would drop data.
void PadWindows(const std::string& path, std::vector<WindowBytes>& windows, std::size_t count);

}  // namespace km7::imagetool
