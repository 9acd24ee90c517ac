/*
 * Tells regular files from everything else a path can name, either by a quiet question or by a
 * ToolError that says what was found.
 */
#include "tools/km7_image/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/km7_image/errors.hpp"

namespace km7::imagetool {
namespace {

// Expects a mode already known not to be a regular file; the last line catches types not named
// above.
const char* WhatItIs(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "no regular file";
}

}  // namespace

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::uint64_t RegularFileSize(const std::string& path) {
    // Without blocking: opening a FIFO with no writer would wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw ToolError(path + ": cannot open: " + std::strerror(errno));
    }
    // Type and size come from the open descriptor, so both describe the same file even if the path
    // changes meanwhile.
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    // Copied before close, which may change errno; it has meaning only when fstat failed.
    const int error = errno;
    ::close(fd);
    if (!known) {
        throw ToolError(path + ": cannot open: " + std::strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
        throw ToolError(path + ": " + WhatItIs(status.st_mode) +
                        ", not a regular file: images are read from regular files only");
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::string NotRegularReason(const std::string& path) {
    struct stat status {};
    // A path that cannot be examined also gives the empty text, so empty does not prove that a
    // file exists.
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
        return "";
    }
    return std::string(WhatItIs(status.st_mode)) + ", not a regular file";
}

}  // namespace km7::imagetool
