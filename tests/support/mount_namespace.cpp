/*
 * Moves the calling process into new namespaces, then writes its ID maps and makes its mounts
 * private.
 */
#include "tests/support/mount_namespace.hpp"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace km7::test {
namespace {

bool WriteProcFile(const char* path, const std::string& text) {
    FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fputs(text.c_str(), file) >= 0;
    // The text is buffered, so a refusal by the kernel may only show when fclose flushes it.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool EnterOwnMountNamespace() {
    // Both IDs are read before unshare, since they appear as the overflow IDs until the maps are
    // written.
    const std::string uid = std::to_string(getuid());
    const std::string gid = std::to_string(getgid());
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
           WriteProcFile("/proc/self/setgroups", "deny") &&
           WriteProcFile("/proc/self/uid_map", uid + " " + uid + " 1") &&
           WriteProcFile("/proc/self/gid_map", gid + " " + gid + " 1") &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace km7::test
