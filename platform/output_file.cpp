#include "platform/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/fd_write.hpp"
#include "platform/files.hpp"

namespace km7 {

struct KOUTFILE {
    int fd = -1;
    std::string path;
    // While the file is open a file-size limit must fail the write, not end the process with
    // the drive in flash mode: SIGXFSZ is ignored and the write reports the error instead.
    struct sigaction previousXfsz {};
};

namespace {

// The directory part of a name: "." for none, "/" for the root.
std::string DirectoryOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        return std::string(".");
    }
    return name.substr(0, slash == 0 ? 1 : slash);
}

void Release(KOUTFILE* file) {
    sigaction(SIGXFSZ, &file->previousXfsz, nullptr);
    delete file;
}

// The path the new file gets, or empty when the name is taken or its directory is missing.
std::string FreePath(const char* name) {
    const std::string whole = name;
    const std::string base = whole.substr(whole.rfind('/') + 1);
    const std::string directory = ResolveFileName(DirectoryOf(whole));
    if (base.empty() || directory.empty()) {
        return std::string();
    }
    const std::string path = directory + "/" + base;
    // Taken also when several entries match it ignoring case and none is the name itself.
    if (!ResolveFileName(path).empty() || !AmbiguousMatches().empty()) {
        return std::string();
    }
    return path;
}

}  // namespace

bool kfnamefree(const char* name) {
    const std::string path = FreePath(name);
    return !path.empty() && access(DirectoryOf(path).c_str(), W_OK) == 0;
}

KOUTFILE* kfcreate(const char* name) {
    const std::string path = FreePath(name);
    if (path.empty()) {
        return nullptr;
    }
    // O_EXCL: a file that appears after the check is not replaced either.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    auto* file = new KOUTFILE;
    file->fd = fd;
    file->path = path;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &file->previousXfsz);
    return file;
}

bool kfwriteall(KOUTFILE* file, const void* data, std::size_t size) {
    return WriteAll(file->fd, static_cast<const char*>(data), size);
}

bool kfcommit(KOUTFILE* file) {
    const bool synced = fsync(file->fd) == 0;
    const bool closed = close(file->fd) == 0;
    file->fd = -1;
    if (!synced || !closed) {
        kfdiscard(file);
        return false;
    }
    // The new name itself reaches the disk with its directory. Not every file system can
    // flush a directory; the file's own data is on the disk already.
    const int dir = open(DirectoryOf(file->path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    Release(file);
    return true;
}

void kfdiscard(KOUTFILE* file) {
    if (file->fd >= 0) {
        close(file->fd);
    }
    unlink(file->path.c_str());
    Release(file);
}

}  // namespace km7
