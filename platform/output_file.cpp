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
#include "platform/path_names.hpp"
#include "platform/rename_no_replace.hpp"
#include "platform/unfinished_save.hpp"

namespace km7 {

struct KOUTFILE {
    int fd = -1;
    // The save's folder, held open: the unfinished file is created, renamed and flushed in it,
    // whatever its name comes to mean meanwhile.
    int dirFd = -1;
    std::string name;        // as the caller gave it: asked again before the rename
    std::string base;        // the save's own name in the folder
    std::string unfinished;  // the name it has until it is whole
    std::string path;        // the folder and the unfinished name, for the causes
    // While the file is open a file-size limit must fail the write, not end the process with
    // the drive in flash mode: SIGXFSZ is ignored and the write reports the error instead.
    struct sigaction previousXfsz {};
};

namespace {

std::string pendingSuffix;

void Release(KOUTFILE* file) {
    close(file->dirFd);
    sigaction(SIGXFSZ, &file->previousXfsz, nullptr);
    delete file;
}

// The unfinished file, created new in the open folder `dirFd`. O_EXCL with O_NOFOLLOW: an
// entry of that name, a symbolic link planted there included, is never opened or written
// through; another random ending is tried instead.
int CreateUnfinished(int dirFd, const std::string& base, std::string* unfinished) {
    constexpr int kAttempts = 16;
    std::string suffix = pendingSuffix.empty() ? RandomUnfinishedSuffix() : pendingSuffix;
    pendingSuffix.clear();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        *unfinished = UnfinishedSaveName(base, suffix);
        const int fd = openat(dirFd, unfinished->c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
        suffix = RandomUnfinishedSuffix();
    }
    return -1;
}

// The path the new file gets, or empty when the name is taken or its directory is missing;
// the cause is noted either way.
std::string FreePath(const char* name) {
    const std::string whole = name;
    const std::string base = NameOf(whole);
    if (base.empty()) {
        NoteFileFailure(FileCause::kFolder);
        return std::string();
    }
    const std::string folder = FolderOf(whole);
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
        NoteFileError(error, FolderOf(path));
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
    if (access(FolderOf(path).c_str(), W_OK) != 0) {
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
    const std::string folder = FolderOf(path);
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        NoteSaveError(path);
        return nullptr;
    }
    auto* file = new KOUTFILE;
    file->dirFd = dirFd;
    file->name = name;
    file->base = NameOf(path);
    file->fd = CreateUnfinished(dirFd, file->base, &file->unfinished);
    file->path = folder + "/" + file->unfinished;
    if (file->fd < 0) {
        NoteSaveError(file->path);
        close(dirFd);
        delete file;
        return nullptr;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &file->previousXfsz);
    return file;
}

bool kfwriteall(KOUTFILE* file, const void* data, std::size_t size) {
    if (!WriteAll(file->fd, static_cast<const char*>(data), size)) {
        NoteSaveError(file->path);
        return false;
    }
    return true;
}

KCommit kfcommit(KOUTFILE* file) {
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
        return KCommit::kNotWritten;
    }
    // The name may have been taken while the file was written, in any letter case: asked again
    // as the creation asked it, and the rename itself refuses the name as it is spelt.
    if (FreePath(file->name.c_str()).empty()) {
        kfdiscard(file);
        return KCommit::kNameRefused;
    }
    if (RenameNoReplace(file->dirFd, file->unfinished.c_str(), file->base.c_str()) != 0) {
        const bool taken = errno == EEXIST;
        if (taken) {
            NoteFileFailure(FileCause::kTaken, file->name);
        } else {
            NoteSaveError(file->path);
        }
        kfdiscard(file);
        return taken ? KCommit::kNameRefused : KCommit::kNotWritten;
    }
    // The new name itself reaches the disk with its folder. Not every file system can flush a
    // folder; the file's own data is on the disk already.
    fsync(file->dirFd);
    Release(file);
    return KCommit::kDone;
}

void kfdiscard(KOUTFILE* file) {
    if (file->fd >= 0) {
        close(file->fd);
    }
    unlinkat(file->dirFd, file->unfinished.c_str(), 0);
    Release(file);
}

std::vector<std::string> kfunfinished(const char* name) {
    const std::string whole = name;
    const std::string folder = FolderOf(whole);
    const std::string directory = ResolveFileName(folder);
    std::vector<std::string> found;
    if (directory.empty()) {
        return found;
    }
    const bool named = whole.find('/') != std::string::npos;
    for (const std::string& entry : UnfinishedSavesIn(directory)) {
        found.push_back(named ? directory + "/" + entry : entry);
    }
    return found;
}

void SaveSuffixForTest(const std::string& suffix) { pendingSuffix = suffix; }

}  // namespace km7
