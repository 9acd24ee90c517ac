/*
 * Works out from a loaded image what the update will show and object to. One pass over the windows
 * sums their bytes and locates each found block; the warnings are then built from those offsets
 * and from the identity each window is compared with. Refusal reasons come first, followed by
 * headers that were passed over.
 */
#include "tools/km7_image/image_facts.hpp"

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "image/banks.hpp"
#include "tools/km7_image/identity_fields.hpp"
#include "tools/km7_image/text_format.hpp"

namespace km7::imagetool {
namespace {

std::optional<DWORD> FoundAt(const ImageWindow& window) {
    if (!window.found) {
        return std::nullopt;
    }
    // The search keeps the last match, so the block is the last copy of it in the first half.
    for (DWORD start = kLastIdentityStart + 1; start-- > 0;) {
        // The loop tests start before lowering it, so this runs from kLastIdentityStart down to 0
        // and the unsigned counter is not used after it wraps.
        if (std::equal(window.found->begin(), window.found->end(), window.bytes.begin() + start)) {
            return start;
        }
    }
    return std::nullopt;
}

// Headers the update passes over in this window, and why.
void UnfoundHeaders(const ImageWindow& window, std::size_t index, std::optional<DWORD> winner,
                    std::vector<std::string>& warnings) {
    for (DWORD offset : HeaderOffsets(window.bytes)) {
        std::string why;
        // The first reason that holds is the one reported. A header at 0x9000 in the last window
        // of a HEX image is thus put down to the second half, not to the missing search.
        if (offset >= kBankSize) {
            why = "lies in the second 32 KB of the window, which is never searched";
        } else if (offset > kLastIdentityStart) {
            why = "starts too near the end of the first 32 KB for its 56 bytes to fit there";
        } else if (!window.searched) {
            why = "lies in the last window of a HEX image, which is never searched";
        } else if (winner && offset < *winner) {
            why = "is overridden by the later block at " + HexNumber(*winner);
        } else {
            // The winning block itself ends here, as does a header for which none of the reasons
            // holds.
            continue;
        }
        warnings.push_back("window " + std::to_string(index) + ": identity header at " +
                           HexNumber(offset) + " " + why);
    }
}

}  // namespace

std::vector<DWORD> HeaderOffsets(const std::vector<BYTE>& window) {
    std::vector<DWORD> offsets;
    const BYTE* bytes = window.data();
    const std::size_t size = window.size();
    const std::size_t length = sizeof kIdentityHeader;
    // memchr finds the header's first byte far faster than a byte-by-byte search.
    for (std::size_t start = 0; start + length <= size; ++start) {
        // The search runs to the very end of the window, so it can hit a first byte too late for a
        // whole header; the length test before memcmp keeps the comparison inside the buffer.
        const void* first = std::memchr(bytes + start, kIdentityHeader[0], size - start);
        if (first == nullptr) {
            break;
        }
        // Jumps to the hit, and the loop's increment goes on one byte after it: a hit at 100
        // resumes at 101, so a failed match skips no later header.
        start = static_cast<std::size_t>(static_cast<const BYTE*>(first) - bytes);
        if (start + length <= size && std::memcmp(bytes + start, kIdentityHeader, length) == 0) {
            offsets.push_back(static_cast<DWORD>(start));
        }
    }
    return offsets;
}

ImageFacts Examine(const LoadedImage& image) {
    ImageFacts facts;
    // Sixteen windows of 0xFF add up to 267386880, well within 32 bits, so nothing is lost before
    // the sum is cut to its low 16 bits. A window filled with one value adds a multiple of 65536
    // and leaves the checksum as it was.
    unsigned sum = 0;
    for (const ImageWindow& window : image.windows) {
        // A fixed count lets the compiler sum many bytes at a time.
        const BYTE* bytes = window.bytes.data();
        for (std::size_t i = 0; i < kWindowSize; ++i) {
            sum += bytes[i];
        }
        facts.blockOffset.push_back(FoundAt(window));
    }
    facts.checksum = static_cast<WORD>(sum);

    std::vector<std::string>& warnings = facts.warnings;
    const std::size_t count = image.windows.size();
    if (image.kind == ImageKind::kHex && count == 1) {
        warnings.push_back(
            "a HEX image of one window carries no identity the update can find: only a window "
            "that ends with an end-of-window record (\":00000155AA\") is searched");
    }
    const bool anyFound = std::any_of(image.windows.begin(), image.windows.end(),
                                      [](const ImageWindow& window) { return window.found; });
    if (!anyFound) {
        warnings.push_back(
            "no identity block the update can find in any window: it compares an empty product "
            "and refuses the image (\"unsuitable F/W model\")");
    }
    // Skipped when nothing was found, as the warning above already covers every window. Otherwise
    // the loop stops at the first refusal, because the update gets no further than that window.
    for (std::size_t i = 0; anyFound && i < count; ++i) {
        std::string product = ComparedProduct(image.windows[i].inquiry);
        if (product.empty()) {
            warnings.push_back("window " + std::to_string(i) +
                               ": no identity block found by then: the update compares an empty "
                               "product and refuses the image (\"unsuitable F/W model\")");
            break;
        }
        std::string first = ComparedProduct(image.windows[0].inquiry);
        // Case is ignored, so "ABC" and "abc" count as the same product. Window 0 is compared with
        // itself and passes.
        if (strcasecmp(product.c_str(), first.c_str()) != 0) {
            warnings.push_back("window " + std::to_string(i) + " compares product " +
                               Quote(product) + ", window 0 compared " + Quote(first) +
                               ": no drive matches both, the update refuses the image at window " +
                               std::to_string(i) + " (\"unsuitable F/W model\")");
            break;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        UnfoundHeaders(image.windows[i], i, facts.blockOffset[i], warnings);
    }
    return facts;
}

}  // namespace km7::imagetool
