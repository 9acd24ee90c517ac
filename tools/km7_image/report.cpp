/*
 * Prints what is known of a loaded image: a summary line, two lines for each window, then the
 * identity and checksum that result from the update. PrintReport takes facts already worked out
 * for the same image, whose blockOffset is indexed in step with the windows. PrintWritten works
 * them out itself and adds the warnings.
 */
#include "tools/km7_image/report.hpp"

#include "image/banks.hpp"
#include "tools/km7_image/identity_fields.hpp"
#include "tools/km7_image/text_format.hpp"

namespace km7::imagetool {
namespace {

// The searched flag also tells the record type in a HEX image: a searched window was closed by an
// end-of-window record, the unsearched one by the end of the file. Binary images have no records,
// hence the empty text.
std::string WindowState(const LoadedImage& image, const ImageWindow& window) {
    if (image.kind == ImageKind::kBinary) {
        return "";
    }
    return window.searched ? "ends with an end-of-window record; "
                           : "ends with the end-of-file record; ";
}

}  // namespace

void PrintReport(const LoadedImage& image, const ImageFacts& facts, std::FILE* out) {
    const std::size_t count = image.windows.size();
    // The last address is one below the total size: 2 windows give 0x1FFFF and 128 KB.
    std::fprintf(out, "%s: %s image, %zu window%s, flash 0x00000-0x%05lX (%zu KB)\n",
                 image.path.c_str(), KindName(image.kind), count, count == 1 ? "" : "s",
                 static_cast<unsigned long>(count * kWindowSize - 1), count * 64);
    for (std::size_t i = 0; i < count; ++i) {
        const ImageWindow& window = image.windows[i];
        std::string identity;
        // Tested first, because an unsearched window would otherwise be reported as holding no
        // block.
        if (!window.searched) {
            identity = "not searched for an identity block";
        } else if (window.found && facts.blockOffset[i]) {
            char at[16];
            std::snprintf(at, sizeof at, "0x%04X", static_cast<unsigned>(*facts.blockOffset[i]));
            identity =
                std::string("identity block at ") + at + ": " + DescribeFields(*window.found);
        } else {
            identity = "no identity block in its first 32 KB";
        }
        std::fprintf(out, "window %zu (flash 0x%05lX-0x%05lX): %s%s\n", i,
                     static_cast<unsigned long>(i * kWindowSize),
                     static_cast<unsigned long>((i + 1) * kWindowSize - 1),
                     WindowState(image, window).c_str(), identity.c_str());
        std::fprintf(out, "  the update compares product %s\n",
                     Quote(ComparedProduct(window.inquiry)).c_str());
    }
    // The last window's inquiry data stands for the whole image; back() needs at least one window.
    std::fprintf(out, "firmware after the update: %s\n",
                 DescribeFields(image.windows.back().inquiry).c_str());
    std::fprintf(out,
                 "checksum: %04X (the update shows \">>> FIRMWARE CHECK SUM CODE [ %04X ] <<<\")\n",
                 facts.checksum, facts.checksum);
}

void PrintWarnings(const std::vector<std::string>& warnings, std::FILE* out) {
    for (const std::string& warning : warnings) {
        std::fprintf(out, "warning: %s\n", warning.c_str());
    }
}

void PrintWritten(const LoadedImage& image) {
    ImageFacts facts = Examine(image);
    std::printf("wrote %s\n", image.path.c_str());
    PrintReport(image, facts, stdout);
    PrintWarnings(facts.warnings, stderr);
}

}  // namespace km7::imagetool
