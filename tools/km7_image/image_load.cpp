/*
 * Loads an image through the update's own reader, one 64 KB window at a time, and keeps for each
 * window its bytes, the identity found in it and the identity in force after it. That identity
 * lives in the reader's FileInquiry and carries over from window to window, so the code clears,
 * reads and restores it in a fixed order around each read. Reader failures are turned into
 * ToolErrors that say where in the file it stopped. An image already held in the check's banks is
 * given the same form without being read again.
 */
#include "tools/km7_image/image_load.hpp"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "image/banks.hpp"
#include "image/image_check.hpp"
#include "image/read_file.hpp"
#include "tools/km7_image/errors.hpp"
#include "tools/km7_image/input_file.hpp"
#include "tools/km7_image/reader_session.hpp"
#include "tools/km7_image/text_format.hpp"
#include "tools/km7_image/text_position.hpp"
#include "tools/km7_image/window_bytes.hpp"
#include "ui/err_msg.hpp"

namespace km7::imagetool {
namespace {

constexpr std::uint64_t kHexTextLimit = std::uint64_t{1} << 32;

// An all-zero block stands for "nothing found" wherever the inquiry is cleared before a search.
bool IsZero(const IdentityBlock& block) {
    return std::all_of(block.begin(), block.end(), [](BYTE b) { return b == 0; });
}

IdentityBlock TakeInquiry(const ImageState& image) {
    IdentityBlock block;
    std::copy(std::begin(image.FileInquiry), std::end(image.FileInquiry), block.begin());
    return block;
}

void PutInquiry(ImageState& image, const IdentityBlock& block) {
    std::copy(block.begin(), block.end(), image.FileInquiry);
}

// Runs the search on the loaded window without changing what the update carries on with.
std::optional<IdentityBlock> SearchAside(ImageState& image) {
    IdentityBlock kept = TakeInquiry(image);
    // Cleared so that an identity left from an earlier window cannot pass for a match in this one;
    // the kept block goes back once the result is taken.
    PutInquiry(image, {});
    SearchIdentity(image);
    IdentityBlock found = TakeInquiry(image);
    PutInquiry(image, kept);
    return IsZero(found) ? std::nullopt : std::optional(found);
}

std::string Where(const std::string& path, const TextPosition& at) {
    return path + ": offset " + std::to_string(at.offset) + " (line " + std::to_string(at.line) +
           ")";
}

// What the HEX reader stopped at: the record it was reading, or the search for the next one.
std::string HexFailure(const std::string& path, std::size_t window, int errIndex,
                       const ImageReader& reader) {
    const std::string inWindow = " in window " + std::to_string(window);
    const std::string update =
        std::string(": the update ends with \"") + _ppcErrMsg[errIndex] + "\"";
    if (errIndex == ERR_ALLOC) {
        return path + inWindow + ": out of memory for the image banks" + update;
    }
    if (errIndex != ERR_FORMAT) {
        return path + inWindow + ": read error" + update;
    }
    // The reader counts characters, which are turned into a file offset and line for the message.
    TextPosition stop = PositionOfCharacter(path, reader._dHexChars);
    // Zero means no record had been started, so there is no record line to quote and the stop
    // itself is reported.
    if (reader._dHexRecord == 0) {
        return Where(path, stop) + inWindow +
               ": the file ends (or holds a byte 0xFF) before the next record; the last window "
               "needs the end-of-file record \":00000001FF\"" +
               update;
    }
    TextPosition record = PositionOfCharacter(path, reader._dHexRecord);
    return path + ": record at offset " + std::to_string(record.offset) + " (line " +
           std::to_string(record.line) + ")" + inWindow + ": at offset " +
           std::to_string(stop.offset) +
           " a character that is no hex digit, or the end of the file" + update +
           "\n  record: " + LineFrom(path, record.offset);
}

std::string HexRecordRefused(const std::string& path, std::size_t window,
                             const ImageReader& reader) {
    TextPosition record = PositionOfCharacter(path, reader._dHexRecord);
    return path + ": record at offset " + std::to_string(record.offset) + " (line " +
           std::to_string(record.line) + ") in window " + std::to_string(window) +
           ": a wrong checksum, a record type other than 00, 01 and 55, or an end record with a "
           "length other than 00: the update ends with \"" +
           _ppcErrMsg[ERR_FORMAT] + "\"\n  record: " + LineFrom(path, record.offset);
}

std::string BinaryFailure(const std::string& path, std::size_t window, int errIndex) {
    // Gives the file range named in a read error: window 2 starts at 0x20000 and ends at 0x2FFFF.
    const DWORD start = static_cast<DWORD>(window) * kWindowSize;
    const std::string update =
        std::string(": the update ends with \"") + _ppcErrMsg[errIndex] + "\"";
    switch (errIndex) {
        case ERR_FORMAT:
            return path +
                   ": offset 0: a binary image must not start with ':', the mark of a HEX "
                   "record" +
                   update;
        case ERR_ALLOC:
            return path + ": window " + std::to_string(window) +
                   ": out of memory for the image banks" + update;
        default:
            // Opened at its end, the file reports its size as the position. If it cannot be
            // opened, tellg gives -1 and the general message is used.
            if (window == 0 && std::ifstream(path, std::ios::ate | std::ios::binary).tellg() == 0) {
                return path + ": the file is empty" + update;
            }
            return path + ": read error in window " + std::to_string(window) + " (file offsets " +
                   HexNumber(start, 5) + "-" + HexNumber(start + kWindowSize - 1, 5) + ")" + update;
    }
}

std::string TooManyWindows(const std::string& path) {
    return path + ": more than " + std::to_string(kMaxImageWindows) +
           " windows of 64 KB, which is all the drive's flash addresses cover: not an image of "
           "a drive's flash";
}

// Refused by its size alone, before a byte is read.
void RefuseOversized(const std::string& path, ImageKind kind) {
    const std::uint64_t size = RegularFileSize(path);
    // The limit is 16 times 65536, 1048576 bytes: a file of exactly that size passes, one byte
    // more is refused. The size of HEX text does not tell its window count, so LoadImage counts
    // windows as well.
    if (kind == ImageKind::kBinary && size > kMaxImageWindows * kWindowSize) {
        throw ToolError(TooManyWindows(path) + " (" + std::to_string(size) + " bytes)");
    }
    // The update counts a HEX file's characters in 32 bits: past 4 GiB no offset could be
    // told, and no image of 16 windows comes near that size.
    if (kind == ImageKind::kHex && size >= kHexTextLimit) {
        throw ToolError(path + ": " + std::to_string(size) +
                        " bytes of HEX text, 4 GiB or more: far more than 16 windows of records "
                        "need; the file is not read");
    }
}

// The window's bytes as the banks hold them.
std::vector<BYTE> BankBytes(BYTE* const banks[2]) {
    // A copy, so the window stays valid after the banks are released. Both banks must be loaded.
    std::vector<BYTE> bytes(kWindowSize);
    std::memcpy(bytes.data(), banks[0], kBankSize);
    std::memcpy(bytes.data() + kBankSize, banks[1], kBankSize);
    return bytes;
}

// The next window into the banks: READ_MORE or READ_LAST, or ToolError saying where and why
// the reader stopped.
eReadResult ReadWindow(ImageState& image, const std::string& path, std::size_t window, bool hex) {
    eReadResult result;
    // The reader reports trouble in two ways, by a ReaderFault carrying an index into the update's
    // messages and by its return value. Both become a ToolError here, so callers see just the two
    // good results.
    try {
        result = iReadFile(image);
    } catch (const ReaderFault& fault) {
        throw ToolError(hex ? HexFailure(path, window, fault.errIndex, image.reader)
                            : BinaryFailure(path, window, fault.errIndex));
    }
    switch (result) {
        case READ_BAD_RECORD:
            throw ToolError(HexRecordRefused(path, window, image.reader));
        case READ_FAILED:
            throw ToolError(BinaryFailure(path, window, ERR_READ_INPUT));
        case READ_MORE:
        case READ_LAST:
            break;
    }
    return result;
}

}  // namespace

std::string ExistingPath(const std::string& path) {
    std::string resolved = ResolveFileName(path);
    if (resolved.empty()) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            RegularFileSize(path);  // there, but no regular file: says what it is
        }
        throw ToolError(path + ": cannot open: " + NoFileReason());
    }
    // Called for its refusal of anything but a regular file; the size is not needed.
    RegularFileSize(resolved);
    return resolved;
}

// A known extension decides before the content does, so dump.hex is HEX whatever it holds. A file
// named just .HEX has nothing before the extension and goes by content.
ImageKind DetectKind(const std::string& path) {
    // The update reads NAME.HEX as HEX and NAME.KBN as binary, whatever they hold.
    if (path.size() > 4) {
        const char* extension = path.c_str() + path.size() - 4;
        if (strcasecmp(extension, ".HEX") == 0) {
            return ImageKind::kHex;
        }
        if (strcasecmp(extension, ".KBN") == 0) {
            return ImageKind::kBinary;
        }
    }
    if (!IsRegularFile(path)) {
        return ImageKind::kBinary;  // nothing to look into: reading it is refused
    }
    std::ifstream in(path, std::ios::binary);
    char c;
    while (in.get(c)) {
        // The first character that is no blank or line end decides: ':' means HEX, anything else
        // binary. A file that is empty or all blanks ends up as binary.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return c == ':' ? ImageKind::kHex : ImageKind::kBinary;
        }
    }
    return ImageKind::kBinary;
}

const char* KindName(ImageKind kind) { return kind == ImageKind::kHex ? "HEX" : "binary"; }

// Reads until the reader reports the last window, so a returned image has at least one. Any
// failure on the way throws, and no partial image is returned.
LoadedImage LoadImage(const std::string& path, ImageKind kind) {
    LoadedImage image{path, kind, {}};
    const bool hex = kind == ImageKind::kHex;
    // One session spans the whole loop, because the reader's position and the identity carry over
    // between windows.
    ReaderSession session;
    session.image._fgHexFile = hex ? 1 : 0;
    session.image._fIn = kfopen(path.c_str(), hex ? "r" : "rb");
    if (session.image._fIn == nullptr) {
        throw ToolError(path + ": cannot open: " +
                        (ResolveFileName(path).empty() ? NoFileReason() : "not a readable file"));
    }
    RefuseOversized(path, kind);

    for (;;) {
        const std::size_t window = image.windows.size();
        // Reached again after the sixteenth window only if the reader said more follows; an image
        // of exactly sixteen has returned by then.
        if (window == kMaxImageWindows) {
            throw ToolError(TooManyWindows(path) + "; the rest of the file is not read");
        }
        // With the block cleared, anything in it afterwards is what this window's search took.
        IdentityBlock carried = TakeInquiry(session.image);
        PutInquiry(session.image, {});
        const eReadResult result = ReadWindow(session.image, path, window, hex);

        ImageWindow loaded;
        loaded.bytes = BankBytes(session.image._ppbWBuf);
        // READ_LAST on a HEX image means the window ended without the record that triggers a
        // search. Binary windows are searched either way.
        loaded.searched = !hex || result == READ_MORE;
        IdentityBlock after = TakeInquiry(session.image);
        // If window 0 held a block and window 1 holds none, window 0's block is put back: window 1
        // then has no found block, but its inquiry still names window 0's product.
        if (IsZero(after)) {
            PutInquiry(session.image, carried);
        } else {
            loaded.found = after;
        }
        // Taken after the carried block is back, so it is the identity the update compares for
        // this window.
        loaded.inquiry = TakeInquiry(session.image);
        if (!loaded.searched) {
            // Has to run before the banks are released, since it searches the window still loaded
            // in them. It leaves the inquiry as it was.
            loaded.unsearched = SearchAside(session.image);
        }
        ReleaseBanks(session.image);
        image.windows.push_back(std::move(loaded));
        if (result == READ_LAST) {
            return image;
        }
    }
}

// Builds the image from the banks the check kept. There is no result when the check stopped with
// more to come or kept no window.
std::optional<LoadedImage> CheckedImage(ImageState& image, const std::string& path,
                                        ImageKind kind) {
    if (image._fgChkMore || image._bChkWindows == 0) {
        return std::nullopt;
    }
    RefuseOversized(path, kind);
    LoadedImage loaded{path, kind, {}};
    for (BYTE window = 0; window < image._bChkWindows; ++window) {
        // Banks lie in pairs, so window 3 uses entries 6 and 7.
        BYTE* const* banks = &image._ppbChkBuf[2 * window];
        ImageWindow checked;
        checked.bytes = BankBytes(banks);
        // The HEX reader searches every window but the last, at its end; the binary reader
        // searches every window once bank 0 is in. Either way the search saw bank 0 as kept.
        checked.searched = kind == ImageKind::kBinary || window + 1 < image._bChkWindows;
        // Lends the kept bank to the search, which looks at _ppbWBuf. A pointer already there is
        // overwritten, so no window may be loaded in it on entry.
        image._ppbWBuf[0] = banks[0];
        std::optional<IdentityBlock> found = SearchAside(image);
        // Ends the loan: the bank still belongs to _ppbChkBuf and must not stay reachable through
        // both tables.
        image._ppbWBuf[0] = nullptr;
        (checked.searched ? checked.found : checked.unsearched) = found;
        // The identity in force is copied from what the check recorded for this window, so the
        // carrying over done in LoadImage is not repeated.
        std::copy(std::begin(image._ppbChkInquiry[window]), std::end(image._ppbChkInquiry[window]),
                  checked.inquiry.begin());
        loaded.windows.push_back(std::move(checked));
    }
    return loaded;
}

}  // namespace km7::imagetool
