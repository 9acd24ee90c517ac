#include <strings.h>

#include "tools/km7_image/arguments.hpp"
#include "tools/km7_image/commands.hpp"
#include "tools/km7_image/errors.hpp"
#include "tools/km7_image/image_facts.hpp"
#include "tools/km7_image/report.hpp"

namespace km7::imagetool {

const char kInfoHelp[] =
    "usage: km7-image info [--hex | --binary] IMAGE\n"
    "\n"
    "Reads IMAGE window by window with the update's own readers and shows the number of\n"
    "64 KB windows; for each window whether the update finds an identity block and what it\n"
    "holds (vendor, product, revision, date) and the product the update compares with the\n"
    "drive's; the firmware identity shown after the update; and the checksum the update\n"
    "shows at its end. Warns where the update would refuse the image.\n"
    "\n"
    "  --hex, --binary  read IMAGE as this kind (default: HEX when its first character\n"
    "                   that is no blank or line end is ':', else binary)\n"
    "\n"
    "Exit status: 0 readable, 1 malformed or unreadable (the message names the record or\n"
    "offset), 2 bad command line.\n";

namespace {

// The update opens NAME.HEX for `km7 NAME` and NAME.KBN for `km7 NAME B`.
void CheckName(const LoadedImage& image, std::vector<std::string>& warnings) {
    const char* extension = image.kind == ImageKind::kHex ? ".HEX" : ".KBN";
    const std::string& path = image.path;
    if (path.size() <= 4 || strcasecmp(path.c_str() + path.size() - 4, extension) != 0) {
        warnings.push_back(std::string("the update opens a ") + KindName(image.kind) +
                           " image under a name ending in " + extension + "; this one is " + path);
    }
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
    Arguments parsed = ParseArguments(args, {}, {"--hex", "--binary", "--help"});
    if (parsed.Has("--help")) {
        std::fputs(kInfoHelp, stdout);
        return 0;
    }
    if (parsed.plain.size() != 1) {
        throw UsageError("takes one IMAGE");
    }
    const std::string path = ExistingPath(parsed.plain[0]);
    LoadedImage image = LoadImage(path, ChosenKind(parsed, path));
    ImageFacts facts = Examine(image);
    CheckName(image, facts.warnings);
    PrintReport(image, facts, stdout);
    PrintWarnings(facts.warnings, stdout);
    return 0;
}

}  // namespace km7::imagetool
