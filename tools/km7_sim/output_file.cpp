/*
 * Writes through a stdio stream to a temporary file beside the target, or to the target itself;
 * temp_ is empty in the second case. Open chooses between them, Write notes the first error
 * without throwing, and Finish renames the file or throws that error. Abandon clears up what is
 * left, for a dropped file and at the end of Finish alike.
 */
#include "tools/km7_sim/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/new_file_mode.hpp"
#include "platform/path_names.hpp"

namespace km7::simtool {
namespace {

// A full update's trace is some hundred megabytes: written in large blocks.
constexpr std::size_t kStreamBuffer = 1 << 20;

// A file that the process's standard output or error already writes (--trace /dev/stdout with
// the output sent to a file): replacing it would leave those writing to a file that is gone.
bool IsStandardOutputOrError(const struct stat& file) {
    // Device and inode identify a file whatever name or link led to it.
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (::fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Open(const std::string& option, const std::string& path) {
    option_ = option;
    path_ = path;
    target_ = path;
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    int fd = -1;
    if (exists && (!S_ISREG(status.st_mode) || IsStandardOutputOrError(status))) {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    } else if (!exists || ::access(path.c_str(), W_OK) == 0) {
        // A rename asks for rights on the folder alone, so access had to check the file itself, or
        // a read-only one would be replaced. If it fails, fd stays -1 and errno holds the reason.
        mode_t mode = NewFileMode();
        if (exists) {
            // The file keeps its mode and, through a link, its place.
            mode = status.st_mode & 07777;
            char resolved[PATH_MAX];
            if (::realpath(path.c_str(), resolved) != nullptr) {
                target_ = resolved;
            }
        }
        // The same folder means the same file system, which rename needs. mkostemp fills in the
        // X's within `name`.
        std::string name = FolderOf(target_) + "/." + NameOf(target_) + ".XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            temp_ = name;
            ::fchmod(fd, mode);
        }
    }
    if (fd >= 0) {
        stream_ = ::fdopen(fd, "w");
    }
    if (stream_ == nullptr) {
        // Saved first, because the cleanup below can change errno.
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        Abandon();
        throw std::runtime_error(option + ": cannot write " + path + ": " + std::strerror(error));
    }
    std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
}

void OutputFile::Write(std::string_view bytes) {
    if (stream_ != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
        NoteError(errno);
    }
}

void OutputFile::Finish() {
    if (!IsOpen()) {
        return;
    }
    // Buffered bytes may fail only here or in the fclose within Close, so writeError_ is final
    // only after both.
    if (std::fflush(stream_) != 0) {
        NoteError(errno);
    }
    Close();
    // Kept for the message, since temp_ is empty by then.
    const bool replaces = !temp_.empty();
    if (replaces && writeError_ == 0) {
        if (std::rename(temp_.c_str(), target_.c_str()) == 0) {
            temp_.clear();
        } else {
            NoteError(errno);
        }
    }
    // Removes the temporary file after a failed write or rename; after a good rename it finds
    // nothing.
    Abandon();
    if (writeError_ != 0) {
        throw std::runtime_error(option_ + ": cannot write " + path_ + ": " +
                                 std::strerror(writeError_) +
                                 (replaces ? "; it is left as it was before the run" : ""));
    }
}

void OutputFile::Abandon() {
    Close();
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void OutputFile::Close() {
    if (stream_ != nullptr && std::fclose(stream_) != 0) {  // closes the descriptor too
        NoteError(errno);
    }
    // fclose gives up the stream even when it fails, so the pointer must go either way.
    stream_ = nullptr;
}

void OutputFile::NoteError(int error) {
    if (writeError_ == 0) {
        writeError_ = error;
    }
}

}  // namespace km7::simtool
