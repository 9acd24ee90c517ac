#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files_cause.hpp"

namespace km7 {

struct KFILE {
    std::FILE* stream = nullptr;
    bool text = false;
    bool atEnd = false;   // a read met the end of the file (or the byte 26 in text mode)
    bool failed = false;  // a read error
    long errorAt = -1;    // injected read error from this offset on; -1 none
};

namespace {

long pendingReadError = -1;
int openFiles = 0;

std::vector<std::string> ambiguous;

// The folder part of a resolved path as the owner reads it: without its closing slash.
std::string FolderName(const std::string& directory) {
    if (directory.empty()) {
        return ".";
    }
    return directory.size() > 1 ? directory.substr(0, directory.size() - 1) : directory;
}

// The entries of `directory` whose names equal `component` ignoring case. When the directory
// cannot be listed, only the exact name is taken; a folder that cannot be searched, or a file
// on the way, is noted as the cause.
std::vector<std::string> MatchesIgnoringCase(const std::string& directory,
                                             const std::string& component) {
    std::vector<std::string> found;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) {
        struct stat info {};
        if (stat((directory + component).c_str(), &info) == 0) {
            found.push_back(component);
        } else if (errno == EACCES || errno == ENOTDIR) {
            NoteFileError(errno, FolderName(directory));
        }
        return found;
    }
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, component.c_str()) == 0) {
            found.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

bool InjectedErrorReached(KFILE* file) {
    if (file->errorAt < 0) {
        return false;
    }
    return std::ftell(file->stream) >= file->errorAt;
}

int RawGet(KFILE* file) {
    if (InjectedErrorReached(file)) {
        file->failed = true;
        return kEof;
    }
    // One thread reads the image: locking the stream for every byte is wasted time.
    int ch = getc_unlocked(file->stream);
    if (ch == EOF) {
        if (std::feof(file->stream)) {
            file->atEnd = true;
        } else {
            file->failed = true;
        }
        return kEof;
    }
    return ch;
}

}  // namespace

std::string ResolveFileName(const std::string& name) {
    ambiguous.clear();
    ClearFileFailure();
    if (name.empty()) {
        NoteFileFailure(FileCause::kNoSuchFile);
        return {};
    }
    std::string resolved = name[0] == '/' ? "/" : "";
    std::size_t start = name[0] == '/' ? 1 : 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string component = name.substr(start, end - start);
        start = end + 1;
        if (component.empty()) {
            continue;
        }
        if (component == "." || component == "..") {
            resolved += component;
        } else {
            // Even an exact match is refused beside another spelling: to the program, which
            // upper-cases its names, they are one name, and either may be other firmware.
            std::vector<std::string> matches = MatchesIgnoringCase(resolved, component);
            if (matches.size() > 1) {
                for (const std::string& match : matches) {
                    ambiguous.push_back(resolved + match);
                }
                NoteFileFailure(FileCause::kAmbiguous, resolved + component);
                return {};
            }
            if (matches.empty()) {
                if (LastFileFailure().cause == FileCause::kNone) {
                    if (end < name.size()) {
                        NoteFileFailure(FileCause::kNoSuchFolder, resolved + component);
                    } else {
                        NoteFileFailure(FileCause::kNoSuchFile);
                    }
                }
                return {};
            }
            resolved += matches.front();
        }
        if (end < name.size()) {
            resolved += '/';
        }
    }
    return resolved;
}

std::vector<std::string> AmbiguousMatches() { return ambiguous; }

KFILE* kfopen(const char* name, const char* mode) {
    long injected = pendingReadError;
    pendingReadError = -1;
    if (name == nullptr || mode == nullptr ||
        (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0)) {
        return nullptr;
    }
    std::string path = ResolveFileName(name);
    if (path.empty()) {
        return nullptr;
    }
    // Opened without blocking and judged by the descriptor, not the name: a FIFO or a device
    // put in the file's place after the name was looked up is refused, never waited on.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        NoteFileError(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        NoteFileError(errno);
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        NoteFileFailure(S_ISDIR(info.st_mode)                            ? FileCause::kFolder
                        : S_ISFIFO(info.st_mode)                         ? FileCause::kFifo
                        : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? FileCause::kDevice
                                                                         : FileCause::kNotAFile);
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        NoteFileError(errno);
        close(fd);
        return nullptr;
    }
    auto* file = new KFILE;
    file->stream = stream;
    file->text = std::strcmp(mode, "r") == 0;
    file->errorAt = injected;
    ++openFiles;
    return file;
}

int kfclose(KFILE* file) {
    if (file == nullptr) {
        return kEof;
    }
    int result = std::fclose(file->stream);
    delete file;
    --openFiles;
    return result == 0 ? 0 : kEof;
}

int kfgetc(KFILE* file) {
    if (file->atEnd && file->text) {
        return kEof;  // the byte 26 ends a text file for good
    }
    int ch = RawGet(file);
    if (!file->text || ch == kEof) {
        return ch;
    }
    if (ch == 26) {
        file->atEnd = true;
        return kEof;
    }
    // A CR is half of a line end only when an LF follows; a lone CR stays. The look-ahead
    // sets no flags: whatever stops it (the end, an error) meets the next read instead.
    if (ch == '\r' && !InjectedErrorReached(file)) {
        int next = getc_unlocked(file->stream);
        if (next == '\n') {
            return '\n';
        }
        if (next != EOF) {
            std::ungetc(next, file->stream);
        }
    }
    return ch;
}

std::size_t kfread(void* buffer, std::size_t size, KFILE* file) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    if (file->text) {
        std::size_t count = 0;
        while (count < size) {
            int ch = kfgetc(file);
            if (ch == kEof) {
                break;
            }
            bytes[count++] = static_cast<unsigned char>(ch);
        }
        return count;
    }
    std::size_t allowed = size;
    if (file->errorAt >= 0) {
        long here = std::ftell(file->stream);
        allowed = here >= file->errorAt
                      ? 0
                      : std::min(size, static_cast<std::size_t>(file->errorAt - here));
    }
    std::size_t count = std::fread(bytes, 1, allowed, file->stream);
    if (count < allowed) {
        if (std::feof(file->stream)) {
            file->atEnd = true;
        } else {
            file->failed = true;
        }
    } else if (allowed < size) {
        file->failed = true;
    }
    return count;
}

int kfseek(KFILE* file, long offset, int origin) {
    int result = std::fseek(file->stream, offset, origin == kSeekEnd ? SEEK_END : SEEK_SET);
    if (result == 0) {
        file->atEnd = false;
    }
    return result == 0 ? 0 : kEof;
}

long kftell(KFILE* file) { return std::ftell(file->stream); }

int kfeof(KFILE* file) { return file->atEnd ? 1 : 0; }

int kferror(KFILE* file) { return file->failed ? 1 : 0; }

void FileInjectReadError(long offset) { pendingReadError = offset; }

int OpenFileCount() { return openFiles; }

}  // namespace km7
