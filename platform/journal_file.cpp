#include "platform/journal_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd_write.hpp"
#include "platform/path_names.hpp"

namespace km7 {
namespace {

constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// The descriptor when it is a regular file of the running user; closed otherwise.
JournalOpen Judged(int fd, const std::string& path) {
    if (fd < 0) {
        if (errno == ELOOP) {
            return {-1, path + " is a symbolic link"};
        }
        return {-1, path + ": " + std::strerror(errno)};
    }
    struct stat st {};
    std::string problem;
    if (fstat(fd, &st) != 0) {
        problem = path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = path + " is not a regular file";
    } else if (st.st_uid != geteuid()) {
        problem = path + " belongs to another user";
    }
    if (!problem.empty()) {
        close(fd);
        return {-1, problem};
    }
    return {fd, {}};
}

// The folder that holds `path`, synced so that a new entry in it survives a power cut.
void SyncFolderOf(const std::string& path) {
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

JournalOpen OpenJournalForAppend(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_APPEND | kOpenFlags);
    if (fd < 0 && errno == ENOENT) {
        fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | kOpenFlags, 0644);
        if (fd >= 0) {
            SyncFolderOf(path);
        }
    }
    JournalOpen opened = Judged(fd, path);
    // A line cut short at the end (a power cut while it was written) is closed first: the
    // next line stands on its own.
    struct stat st {};
    char last = '\n';
    if (opened.fd >= 0 && fstat(opened.fd, &st) == 0 && st.st_size > 0 &&
        pread(opened.fd, &last, 1, st.st_size - 1) == 1 && last != '\n') {
        WriteAll(opened.fd, "\n", 1);
    }
    return opened;
}

JournalOpen OpenJournalForReading(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | kOpenFlags);
    // No journal, or no such folder: the image's own check says so.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return {};
    }
    return Judged(fd, path);
}

std::optional<std::string> ReadJournalText(int fd) {
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

bool AppendJournalLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    return WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
}

}  // namespace km7
