/*
 * Turns a raw flash file into a firmware image carrying an identity block. RunMake settles the
 * command line and the output name before it reads any input, then cuts the input into windows,
 * pads them, and copies the block over part of window 0 in memory. WriteImage receives the
 * finished windows along with CheckIdentityTaken as a callback, so an image whose windows would
 * not all yield the new block is rejected by an exception. Problems travel as UsageError or
 * ToolError to the caller; a return of 0 means the image was written or help was printed.
 */
#include <algorithm>
#include <cstdio>

#include "tools/km7_image/arguments.hpp"
#include "tools/km7_image/commands.hpp"
#include "tools/km7_image/errors.hpp"
#include "tools/km7_image/identity_fields.hpp"
#include "tools/km7_image/image_facts.hpp"
#include "tools/km7_image/image_write.hpp"
#include "tools/km7_image/report.hpp"
#include "tools/km7_image/text_format.hpp"
#include "tools/km7_image/window_bytes.hpp"

namespace km7::imagetool {

const char kMakeHelp[] =
    "usage: km7-image make --vendor V --product P --revision R --date D\n"
    "                      [--at OFFSET] [--windows N] [--force] IN.bin OUT\n"
    "\n"
    "Builds a firmware image from the raw flash contents IN.bin (window k = bytes\n"
    "65536*k to 65536*k+65535, the rest of the last window 0xFF) with an identity block\n"
    "in the first 32 KB of window 0, where the update finds it before it programs\n"
    "anything. OUT is a HEX image when its name ends in .HEX and a binary image when it\n"
    "ends in .KBN (any case).\n"
    "\n"
    "  --vendor V      1-8 characters      the fields are printable ASCII, padded with\n"
    "  --product P     1-16 characters     blanks to their lengths; the product must be\n"
    "  --revision R    1-4 characters      the drive's own, which the update compares\n"
    "  --date D        1-10 characters     ignoring case, trailing blanks included\n"
    "  --at OFFSET     window offset of the block, 0 to 32712 (decimal or 0x...); by\n"
    "                  default the highest 16-byte boundary in the first 32 KB of window 0\n"
    "                  followed by 56 bytes 0xFF (no image data)\n"
    "  --windows N     number of windows, 1 to 16 (default: what IN.bin needs); a HEX\n"
    "                  image needs at least 2: the update never searches the last window\n"
    "                  of a HEX image for the identity\n"
    "  --force         replace OUT when a file of that name is there\n"
    "\n"
    "The block: 05 80 00 31 5B 00 (the header the update looks for), flags 00 00, vendor,\n"
    "product, revision, eight blanks, date, two blanks: the layout of INQUIRY data.\n"
    "\n"
    "OUT is written under a temporary name, read back with the update's readers and\n"
    "renamed only when the update takes the new identity in every window. A file already\n"
    "there under OUT's name, matched ignoring case as the update matches names, is left as\n"
    "it was without --force: the command ends with exit status 3.\n";

namespace {

// Only presence is tested here, so an option given with an empty value is returned as it stands.
std::string Required(const Arguments& parsed, const std::string& option) {
    if (parsed.values.count(option) == 0) {
        throw UsageError(option + " is required");
    }
    return parsed.Value(option);
}

// The highest 16-byte boundary with a whole block's room of erased bytes behind it; the
// search keeps the last match, so a block placed there wins over any earlier one.
DWORD FreePlace(const std::string& path, const WindowBytes& window) {
    // The loop has no end condition because start is unsigned and a test for start >= 0 would hold
    // forever. The mask rounds the last allowed start down to a multiple of 16: 32712 (0x7FC8)
    // becomes 0x7FC0, then 0x7FB0 is tried, and so on.
    for (DWORD start = kLastIdentityStart & ~0xFu;; start -= 16) {
        auto begin = window.begin() + start;
        if (std::all_of(begin, begin + kIdentityLength, [](BYTE b) { return b == 0xFF; })) {
            return start;
        }
        // This has to come before the next subtraction: 0 - 16 would wrap to a huge offset and the
        // iterator would leave the window.
        if (start == 0) {
            throw ToolError(path +
                            ": the first 32 KB of window 0 hold no 56 bytes 0xFF on a "
                            "16-byte boundary for the identity block; give --at");
        }
    }
}

// Every window must leave the update with the new block.
void CheckIdentityTaken(const LoadedImage& image, const IdentityBlock& block) {
    // The facts give only the block offsets for the error text; the decision rests on each
    // window's inquiry data.
    ImageFacts facts = Examine(image);
    for (std::size_t i = 0; i < image.windows.size(); ++i) {
        const ImageWindow& window = image.windows[i];
        // The comparison is with the inquiry data that holds for the window, not with a block
        // found inside it, so a window with no block of its own passes as long as its inquiry
        // equals the new one.
        if (window.inquiry == block) {
            continue;
        }
        // Both the found fields and the offset are dereferenced below, so both must be present;
        // otherwise the plainer wording is used.
        std::string other = window.found && facts.blockOffset[i]
                                ? "holds another identity block at " +
                                      HexNumber(*facts.blockOffset[i]) + " (" +
                                      DescribeFields(*window.found) + ")"
                                : "does not leave the new identity block";
        throw ToolError(image.path + ": window " + std::to_string(i) + " " + other +
                        ", which the update takes instead; nothing written");
    }
}

}  // namespace

int RunMake(const std::vector<std::string>& args) {
    Arguments parsed =
        ParseArguments(args, {"--vendor", "--product", "--revision", "--date", "--at", "--windows"},
                       {"--force", "--help"});
    // Help is answered before the required options are looked at, so that --help works alone.
    if (parsed.Has("--help")) {
        std::fputs(kMakeHelp, stdout);
        return 0;
    }
    // Braced initialisers are evaluated from left to right, so when several options are absent the
    // error names the first in this order.
    IdentityFields fields{Required(parsed, "--vendor"), Required(parsed, "--product"),
                          Required(parsed, "--revision"), Required(parsed, "--date")};
    if (parsed.plain.size() != 2) {
        throw UsageError("takes IN.bin and OUT");
    }
    ValidateFields(fields);
    const std::string& in = parsed.plain[0];
    KindForName(parsed.plain[1]);
    const std::string out = OutputPath(parsed.plain[1], parsed.Has("--force"));

    std::vector<WindowBytes> windows = ReadWindows(in);
    // Padding adds windows at the end only, so window 0 and the place chosen for the block below
    // do not depend on it.
    if (auto count = WindowsOption(parsed)) {
        PadWindows(in, windows, *count);
    }
    // An offset from --at may be unaligned and may lie on image data; kLastIdentityStart is its
    // limit because 32712 + 56 = 32768, the end of the first 32 KB. Without --at the place is
    // known to be erased.
    DWORD at =
        parsed.values.count("--at") != 0
            ? static_cast<DWORD>(ParseNumber("--at", parsed.Value("--at"), kLastIdentityStart))
            : FreePlace(in, windows[0]);

    const IdentityBlock block = BuildBlock(fields);
    auto target = windows[0].begin() + at;
    // The count must be taken before the copy overwrites the old bytes. It is 0 for a place from
    // FreePlace, so the warning can appear only with --at.
    auto replaced =
        std::count_if(target, target + kIdentityLength, [](BYTE b) { return b != 0xFF; });
    if (replaced > 0) {
        std::fprintf(stderr,
                     "km7-image make: warning: the identity block at %s replaces %ld bytes of %s "
                     "that were not 0xFF\n",
                     HexNumber(at).c_str(), static_cast<long>(replaced), in.c_str());
    }
    std::copy(block.begin(), block.end(), target);

    LoadedImage written = WriteImage(
        out, windows, [&](const LoadedImage& image) { CheckIdentityTaken(image, block); },
        parsed.Has("--force"));
    PrintWritten(written);
    return 0;
}

}  // namespace km7::imagetool
