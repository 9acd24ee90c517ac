#include "platform/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/fd_write.hpp"
#include "platform/files.hpp"
#include "platform/files_cause.hpp"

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

// The path the new file gets, or empty when the name is taken or its directory is missing;
// the cause is noted either way.
std::string FreePath(const char* name) {
    const std::string whole = name;
    const std::string base = whole.substr(whole.rfind('/') + 1);
    if (base.empty()) {
        NoteFileFailure(FileCause::kFolder);
        return std::string();
    }
    const std::string folder = DirectoryOf(whole);
    const std::string directory = ResolveFileName(folder);
    if (directory.empty()) {
        // The folder's own name matched nothing: to the save it is a missing folder.
        if (LastFileFailure().cause == FileCause::kNoSuchFile) {
            NoteFileFailure(FileCause::kNoSuchFolder, folder);
        }
        return std::string();
    }
    const std::string path = directory + "/" + base;
    // Taken also when several entries match it ignoring case and none is the name itself.
    std::string taken = ResolveFileName(path);
    const std::vector<std::string> matches = AmbiguousMatches();
    if (!taken.empty() || !matches.empty()) {
        if (taken.empty()) {
            taken = matches.front();
        }
        // Named as the owner gave the name: "./" only where the owner wrote it.
        if (folder == "." && whole.rfind("./", 0) != 0) {
            taken.erase(0, 2);
        }
        NoteFileFailure(FileCause::kTaken, taken);
        return std::string();
    }
    if (LastFileFailure().cause != FileCause::kNoSuchFile) {
        return std::string();  // the folder cannot be searched
    }
    ClearFileFailure();
    return path;
}

// The cause a failed system call on the save's file, or on its folder, has left in errno.
void NoteSaveError(const std::string& path) {
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS || error == ENOTDIR) {
        NoteFileError(error, DirectoryOf(path));
    } else {
        NoteFileError(error);
    }
}

}  // namespace

bool kfnamefree(const char* name) {
    const std::string path = FreePath(name);
    if (path.empty()) {
        return false;
    }
    if (access(DirectoryOf(path).c_str(), W_OK) != 0) {
        NoteSaveError(path);
        return false;
    }
    return true;
}

KOUTFILE* kfcreate(const char* name) {
    const std::string path = FreePath(name);
    if (path.empty()) {
        return nullptr;
    }
    // O_EXCL: a file that appears after the check is not replaced either.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        NoteSaveError(path);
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
    // A write that takes no byte and reports nothing has met a full disk.
    errno = ENOSPC;
    if (!WriteAll(file->fd, static_cast<const char*>(data), size)) {
        NoteSaveError(file->path);
        return false;
    }
    return true;
}

bool kfcommit(KOUTFILE* file) {
    const bool synced = fsync(file->fd) == 0;
    if (!synced) {
        NoteSaveError(file->path);
    }
    const bool closed = close(file->fd) == 0;
    if (synced && !closed) {
        NoteSaveError(file->path);
    }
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
