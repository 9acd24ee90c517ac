#include "platform/fd_write.hpp"

#include <unistd.h>

#include <cerrno>

namespace km7 {

bool WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {
            // A write that takes no byte and reports nothing has met a full disk.
            errno = ENOSPC;
            return false;
        }
        if (n < 0) {
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace km7
