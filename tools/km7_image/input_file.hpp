// km7-image reads images from regular files only: a FIFO would block the read, a device would
// never end, a directory fails inside the reader. Each is refused at once, before any read.
#pragma once

#include <cstdint>
#include <string>

namespace km7::imagetool {

// Whether `path` names a regular file (following symbolic links), without opening it.
bool IsRegularFile(const std::string& path);
// The size in bytes of the regular file at `path`; ToolError naming the path and what it is
// ("a FIFO", "a device", "a directory") when it is no regular file or cannot be opened.
std::uint64_t RegularFileSize(const std::string& path);
// What `path` is when it is there but no regular file ("a FIFO, not a regular file"); empty
// for a regular file or none at all.
std::string NotRegularReason(const std::string& path);

}  // namespace km7::imagetool
