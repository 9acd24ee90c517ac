/*
 * Runs the info command: it judges one image as the update would, then describes what the image
 * holds and how it sits in the flash. RunInfo gets the verdict first and reuses the image kept in
 * it, loading the file again only when there is none. The facts, warnings and flash ranges are
 * printed from that image, and the verdict follows them. The verdict alone sets the exit status
 * once the command line is accepted; a description that fails only loses its remaining lines.
 */
#include <strings.h>

#include <cstdio>
#include <optional>

#include "flash/chip_table.hpp"
#include "image/banks.hpp"
#include "image/kept_range.hpp"
#include "tools/km7_image/arguments.hpp"
#include "tools/km7_image/commands.hpp"
#include "tools/km7_image/errors.hpp"
#include "tools/km7_image/image_facts.hpp"
#include "tools/km7_image/input_file.hpp"
#include "tools/km7_image/report.hpp"
#include "tools/km7_image/update_verdict.hpp"

namespace km7::imagetool {

// The row range is spelled out here, while RunInfo takes its limit from kChipRows; a change to the
// chip table has to reach both.
const char kInfoHelp[] =
    "usage: km7-image info [--hex | --binary] [--chip ROW] IMAGE\n"
    "\n"
    "Reads IMAGE window by window with the update's own readers and shows the number of\n"
    "64 KB windows; for each window whether the update finds an identity block and what it\n"
    "holds (vendor, product, revision, date) and the product the update compares with the\n"
    "drive's; the firmware identity shown after the update; and the checksum the update\n"
    "shows at its end. Warns where the update would refuse the image. A binary image that\n"
    "ends inside a window is noted: the update writes the window whole, 0xFF after the\n"
    "image's last byte.\n"
    "\n"
    "The last line is the verdict: the update's own image check, run on IMAGE, and the\n"
    "checks the update makes before its first erase (the windows against the chip's size,\n"
    "every window's model against the drives it accepts); when the update would refuse\n"
    "the image, the message and exit status it ends with.\n"
    "\n"
    "  --hex, --binary  read IMAGE as this kind (default: HEX for a name ending in .HEX,\n"
    "                   binary for .KBN, as the update reads them; other names by content,\n"
    "                   HEX when the first character that is no blank or line end is ':')\n"
    "  --chip ROW       the drive's chip is chip table row ROW (0 to 65): the windows must\n"
    "                   fit its size as identification finds it (where two rows share the\n"
    "                   IDs, as the update's reads tell them apart), and the flash past\n"
    "                   them is named: the update leaves it as it was\n"
    "\n"
    "Exit status: 0 the update would take IMAGE; 1 the update would refuse it, or IMAGE\n"
    "cannot be read (the message names the record or offset); 2 bad command line.\n";

namespace {

// The update opens NAME.HEX for `km7 NAME` and NAME.KBN for `km7 NAME B`.
void CheckName(const LoadedImage& image, std::vector<std::string>& warnings) {
    const char* extension = image.kind == ImageKind::kHex ? ".HEX" : ".KBN";
    const std::string& path = image.path;
    // The length test comes first: it keeps the pointer from starting before the text, and a name
    // that is nothing but the extension is warned about too.
    if (path.size() <= 4 || strcasecmp(path.c_str() + path.size() - 4, extension) != 0) {
        warnings.push_back(std::string("the update opens a ") + KindName(image.kind) +
                           " image under a name ending in " + extension + "; this one is " + path);
    }
}

// What the update leaves of the chip around the image: the rest of the window a binary image
// ends inside, filled with 0xFF, and with the chip known, the flash past the image's windows.
void PrintAroundImage(const LoadedImage& image, const UpdateVerdict& verdict, std::FILE* out) {
    if (image.kind == ImageKind::kBinary) {
        // The size is taken from the file because the loaded windows are already filled up to 65
        // 536 bytes and no longer show where the data ended. A file of 100 000 bytes ends inside
        // window 1, as 100 000 / 65 536 is 1 and windows count from 0.
        const DWORD end = static_cast<DWORD>(RegularFileSize(image.path));
        if (std::optional<FlashRange> filled = FilledRange(end)) {
            std::fprintf(out,
                         "flash 0x%05lX-0x%05lX is filled with 0xFF: the image ends inside "
                         "window %lu, which the update writes whole\n",
                         static_cast<unsigned long>(filled->dFirst),
                         static_cast<unsigned long>(filled->dLast),
                         static_cast<unsigned long>(end / kWindowSize));
        }
    }
    // Flash is left as it was only around an image that gets written, so a refused one prints
    // nothing here. Three windows end at 3 * 65 536 = 0x30000, and the kept range is worked out
    // from there to the chip's size.
    if (verdict.takes && verdict.chipSize) {
        const DWORD end = static_cast<DWORD>(image.windows.size() * kWindowSize);
        if (std::optional<FlashRange> kept = KeptRange(end, *verdict.chipSize)) {
            std::fprintf(out, "%s\n", KeptRangeText(*kept).c_str());
        }
    }
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
    Arguments parsed = ParseArguments(args, {"--chip"}, {"--hex", "--binary", "--help"});
    // Asked before the count of names, so that --help works without an IMAGE.
    if (parsed.Has("--help")) {
        std::fputs(kInfoHelp, stdout);
        return 0;
    }
    if (parsed.plain.size() != 1) {
        throw UsageError("takes one IMAGE");
    }
    // Stays empty without --chip, which keeps "no chip given" apart from row 0.
    std::optional<int> chipRow;
    if (parsed.values.count("--chip") != 0) {
        chipRow = static_cast<int>(ParseNumber("--chip", parsed.Value("--chip"), kChipRows - 1));
    }
    const std::string& name = parsed.plain[0];
    const ImageKind kind = ChosenKind(parsed, name);
    UpdateVerdict verdict = JudgeImage(name, kind, chipRow);
    try {
        // Read again only to name where the check stopped.
        LoadedImage image =
            verdict.image ? std::move(*verdict.image) : LoadImage(ExistingPath(name), kind);
        ImageFacts facts = Examine(image);
        // Adds to the same list that Examine filled, so it has to run before PrintWarnings.
        CheckName(image, facts.warnings);
        PrintReport(image, facts, stdout);
        PrintWarnings(facts.warnings, stdout);
        PrintAroundImage(image, verdict, stdout);
    } catch (const ToolError& error) {
        // The error ends here and does not reach main, so the verdict below is still printed and
        // still decides the status. A UsageError is not caught and ends the command with main's
        // usage status.
        std::fprintf(stderr, "km7-image info: %s\n", error.what());
    }
    // By now the image may have been moved out of the verdict; takes and chipSize are untouched by
    // that.
    PrintVerdict(verdict, stdout);
    return verdict.takes ? 0 : kStatusFailed;
}

}  // namespace km7::imagetool
