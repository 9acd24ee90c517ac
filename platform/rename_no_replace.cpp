#include "platform/rename_no_replace.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace km7 {

int RenameNoReplace(int dirFd, const char* from, const char* to) {
    if (renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL or ENOSYS: the file system or the kernel knows no rename on that condition.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    return LinkThenUnlink(dirFd, from, to);
}

int LinkThenUnlink(int dirFd, const char* from, const char* to) {
    // A link never replaces an entry: EEXIST when `to` is there.
    if (linkat(dirFd, from, dirFd, to, 0) != 0) {
        return -1;
    }
    // The file has its final name already; a `from` that stays is only a second name of it.
    unlinkat(dirFd, from, 0);
    return 0;
}

}  // namespace km7
