/*
 * Turns windows of bytes into an image file, HEX text or raw bytes, that takes its final name only
 * after being read back and accepted. In WriteImage the name picks the kind, unusable windows are
 * refused, and the content goes to a temporary file; LoadImage then reads that file, the caller's
 * check judges it, and RenameInto moves it into place. OutputPath stands apart and settles which
 * spelling of a name to write. Failures travel as exceptions, and the guard object removes the
 * temporary file.
 */
#include "tools/km7_image/image_write.hpp"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/files.hpp"
#include "platform/new_file_mode.hpp"
#include "platform/rename_no_replace.hpp"
#include "tools/km7_image/errors.hpp"

namespace km7::imagetool {
namespace {

// Also the step through a window in HexText, so a window's size must be a multiple of 16 or the
// last record would read past its end.
constexpr unsigned kRecordLength = 16;

// The path must be longer than the extension, so a bare ".HEX" does not match.
bool EndsWith(const std::string& path, const char* extension) {
    std::size_t length = std::strlen(extension);
    return path.size() > length && strcasecmp(path.c_str() + path.size() - length, extension) == 0;
}

// Appends one record: ':', length, offset, type 00, data, checksum. The offset must stay below
// 0x10000, because put looks up its first digit with byte >> 4 and so takes values up to 0xFF.
void AppendRecord(std::string& text, unsigned offset, const BYTE* data) {
    static const char kDigits[] = "0123456789ABCDEF";
    auto put = [&](unsigned byte) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    };
    unsigned sum = kRecordLength + (offset >> 8) + (offset & 0xFF);
    text += ':';
    put(kRecordLength);
    put(offset >> 8);
    put(offset & 0xFF);
    put(0x00);
    for (unsigned i = 0; i < kRecordLength; ++i) {
        put(data[i]);
        sum += data[i];
    }
    // The checksum makes the record's bytes add up to 0 modulo 256. With offset 0x1230 and sixteen
    // zero bytes the sum is 0x10 + 0x12 + 0x30 = 0x52, so AE is written; the outer mask turns
    // 0x100 into 00 when the sum's low byte is 0.
    put((0x100 - (sum & 0xFF)) & 0xFF);
    text += "\r\n";
}

// A file of this run's own, removed unless the image ended up in it.
class RemovedUnlessKept {
public:
    explicit RemovedUnlessKept(std::string path) : path_(std::move(path)) {}
    ~RemovedUnlessKept() {
        if (!kept_) {
            std::remove(path_.c_str());
        }
    }
    RemovedUnlessKept(const RemovedUnlessKept&) = delete;
    RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;

    const std::string& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

// A new file beside the destination under a temporary name, with the permissions of any new
// file, not those of a private temporary one.
std::string CreateTemporaryBeside(const std::string& destination) {
    std::string path = destination + ".XXXXXX";
    // mkstemp writes the chosen name over the six X's in path itself. Staying in the destination's
    // directory lets the later rename replace the name in one step.
    int fd = mkstemp(path.data());
    if (fd < 0) {
        throw ToolError(destination +
                        ": cannot create a temporary file beside it: " + std::strerror(errno));
    }
    // mkstemp gives the file access for its owner only, and the rename would carry that mode over
    // to the destination.
    fchmod(fd, NewFileMode());
    close(fd);
    return path;
}

// The written image takes the destination's name. Without `replace` a file that appeared
// under that name meanwhile is never replaced, and a run cut short leaves no file there.
void RenameInto(RemovedUnlessKept& temporary, const std::string& destination, bool replace) {
    const int renamed =
        replace ? std::rename(temporary.Path().c_str(), destination.c_str())
                : RenameNoReplace(AT_FDCWD, temporary.Path().c_str(), destination.c_str());
    if (renamed != 0 && errno == EEXIST && !replace) {
        throw OutputExists(destination +
                           ": a file appeared under this name while the image was made, and "
                           "was left as it was; --force replaces it");
    }
    if (renamed != 0) {
        throw ToolError(destination +
                        ": cannot rename the written image into place: " + std::strerror(errno));
    }
    temporary.Keep();
}

[[noreturn]] void WriteFailed(const std::string& destination, int error) {
    throw ToolError(destination + ": cannot write: " + std::strerror(error));
}

// Fills the file at path; destination serves only the error messages, which thus show the name
// asked for.
void WriteAll(const std::string& destination, const std::string& path, const void* data,
              std::size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) {
        WriteFailed(destination, errno);
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t count = write(fd, bytes, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A count of 0 would repeat the loop without progress, so it is reported as EIO. The error
        // is saved first because close may change errno.
        if (count <= 0) {
            int error = count < 0 ? errno : EIO;
            close(fd);
            WriteFailed(destination, error);
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    // The data is forced out to the disk before the caller renames the file, so the final name
    // does not get ahead of its content.
    if (fsync(fd) != 0) {
        int error = errno;
        close(fd);
        WriteFailed(destination, error);
    }
    if (close(fd) != 0) {
        WriteFailed(destination, errno);
    }
}

// Images that the update refuses whatever they hold are not written at all.
void RefuseUnusable(const std::string& path, ImageKind kind,
                    const std::vector<WindowBytes>& windows) {
    if (kind == ImageKind::kHex && windows.size() == 1) {
        throw ToolError(path +
                        ": a HEX image of one window carries no identity the update can find "
                        "(only a window that ends with an end-of-window record is searched); "
                        "write a binary image (.KBN) or give --windows 2");
    }
    if (kind == ImageKind::kBinary && windows[0][0] == ':') {
        throw ToolError(path +
                        ": the image's first byte is ':', and the update refuses a binary image "
                        "that starts with the mark of a HEX record; write a HEX image (.HEX)");
    }
}

}  // namespace

ImageKind KindForName(const std::string& path) {
    if (EndsWith(path, ".HEX")) {
        return ImageKind::kHex;
    }
    if (EndsWith(path, ".KBN")) {
        return ImageKind::kBinary;
    }
    throw UsageError(path + ": the name must end in .HEX (HEX image) or .KBN (binary image)");
}

std::string HexText(const std::vector<WindowBytes>& windows) {
    std::string text;
    for (std::size_t window = 0; window < windows.size(); ++window) {
        const BYTE* bytes = windows[window].data();
        for (unsigned offset = 0; offset < windows[window].size(); offset += kRecordLength) {
            const BYTE* data = bytes + offset;
            if (std::any_of(data, data + kRecordLength, [](BYTE b) { return b != 0xFF; })) {
                AppendRecord(text, offset, data);
            }
        }
        // With two windows, the first ends with the 55 AA record and the second with the 01 FF
        // one. Both checksums hold: 0x01 + 0x55 + 0xAA = 0x100 and 0x01 + 0xFF = 0x100.
        text += window + 1 < windows.size() ? ":00000155AA\r\n" : ":00000001FF\r\n";
    }
    return text;
}

std::string OutputPath(const std::string& out, bool replace) {
    const std::string existing = ResolveFileName(out);
    const std::vector<std::string> matches = AmbiguousMatches();
    if (!matches.empty()) {
        std::string names;
        for (const std::string& match : matches) {
            names += " " + match;
        }
        throw OutputExists(out +
                           ": more than one file matches the name ignoring case, as the "
                           "update matches names, and none is replaced:" +
                           names);
    }
    // With replace the spelling on disk wins: for OUT new.hex and an existing NEW.HEX the result
    // is NEW.HEX, so that writing to it replaces that file.
    if (existing.empty() || replace) {
        return existing.empty() ? out : existing;
    }
    const std::string spelled =
        existing == out ? "" : " as " + existing + " (the update matches names ignoring case)";
    throw OutputExists(out + ": there already" + spelled +
                       ", and left as it was; --force replaces it");
}

LoadedImage WriteImage(const std::string& path, const std::vector<WindowBytes>& windows,
                       const std::function<void(const LoadedImage&)>& check, bool replace) {
    const ImageKind kind = KindForName(path);
    RefuseUnusable(path, kind, windows);
    RemovedUnlessKept temporary(CreateTemporaryBeside(path));
    if (kind == ImageKind::kHex) {
        std::string text = HexText(windows);
        WriteAll(path, temporary.Path(), text.data(), text.size());
    } else {
        std::vector<BYTE> bytes;
        for (const WindowBytes& window : windows) {
            bytes.insert(bytes.end(), window.begin(), window.end());
        }
        WriteAll(path, temporary.Path(), bytes.data(), bytes.size());
    }
    LoadedImage written;
    try {
        // The kind is passed on from the destination's name, since the temporary name does not end
        // in .HEX or .KBN.
        written = LoadImage(temporary.Path(), kind);
    } catch (const ToolError& error) {
        throw ToolError(path + ": the written image does not read back: " + error.what());
    }
    // Set before the check runs, so that its messages can name the destination.
    written.path = path;
    check(written);
    RenameInto(temporary, path, replace);
    return written;
}

}  // namespace km7::imagetool
