/*
 * Converts an image by loading it into windows, padding them if asked, writing their bytes out
 * under the new name and comparing the two loaded forms. Both names are settled before the input
 * is read, so a bad command line costs no load. The comparison needs the identity results of both
 * sides, which is why the source is kept whole while its bytes are copied for writing.
 */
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

const char kConvertHelp[] =
    "usage: km7-image convert [--hex | --binary] [--windows N] [--force] IN OUT\n"
    "\n"
    "Reads the image IN with the update's readers and writes the same windows as OUT: a\n"
    "HEX image when OUT's name ends in .HEX, a binary image when it ends in .KBN (any\n"
    "case). A binary image is written as whole 64 KB windows, 0xFF fill included.\n"
    "\n"
    "  --hex, --binary  read IN as this kind (default: by content, as `info` does)\n"
    "  --windows N      pad OUT with erased windows to N windows, 1 to 16\n"
    "  --force          replace OUT when a file of that name is there\n"
    "\n"
    "HEX and binary images are searched for the identity differently (a HEX image only in\n"
    "windows that end with an end-of-window record): where the update would see OUT\n"
    "differently from IN, a warning says so.\n"
    "\n"
    "A file already there under OUT's name, matched ignoring case as the update matches\n"
    "names, is left as it was without --force: the command ends with exit status 3.\n";

namespace {

// Where the update compares another product, or ends with another identity, for OUT.
std::vector<std::string> Differences(const LoadedImage& in, const LoadedImage& out) {
    std::vector<std::string> differences;
    // Runs over IN's windows and uses the same index in OUT, so OUT must have at least as many.
    // Windows that padding adds after them are not compared here.
    for (std::size_t i = 0; i < in.windows.size(); ++i) {
        std::string before = ComparedProduct(in.windows[i].inquiry);
        std::string after = ComparedProduct(out.windows[i].inquiry);
        if (before != after) {
            differences.push_back("window " + std::to_string(i) + ": the update compares product " +
                                  Quote(after) + " for " + out.path + " but " + Quote(before) +
                                  " for " + in.path);
        }
    }
    // Compares the whole block, not just the product, and takes each image's own last window: with
    // two windows padded to four, IN's window 1 is set against OUT's window 3. Both lists must
    // hold at least one window.
    if (in.windows.back().inquiry != out.windows.back().inquiry) {
        differences.push_back("the firmware after the update reads " +
                              DescribeFields(out.windows.back().inquiry) + " for " + out.path +
                              " but " + DescribeFields(in.windows.back().inquiry) + " for " +
                              in.path);
    }
    return differences;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
    Arguments parsed =
        ParseArguments(args, {"--windows"}, {"--hex", "--binary", "--force", "--help"});
    if (parsed.Has("--help")) {
        std::fputs(kConvertHelp, stdout);
        return 0;
    }
    if (parsed.plain.size() != 2) {
        throw UsageError("takes IN and OUT");
    }
    const std::string in = ExistingPath(parsed.plain[0]);
    // The returned kind is dropped; the call stands here as a check of OUT's name ahead of the
    // slower work.
    KindForName(parsed.plain[1]);
    const std::string out = OutputPath(parsed.plain[1], parsed.Has("--force"));

    // No more windows than the flash addresses cover: LoadImage refuses the rest.
    LoadedImage source = LoadImage(in, ChosenKind(parsed, in));
    std::vector<WindowBytes> windows;
    // Only the bytes go on to the output. The identity found in IN is left behind, since OUT may
    // be searched differently.
    for (const ImageWindow& window : source.windows) {
        windows.push_back(window.bytes);
    }
    if (auto count = WindowsOption(parsed)) {
        PadWindows(in, windows, *count);
    }

    LoadedImage written = WriteImage(
        out, windows, [](const LoadedImage&) {}, parsed.Has("--force"));
    // Differences are warnings on standard error: OUT is already written and the exit status stays
    // 0.
    PrintWarnings(Differences(source, written), stderr);
    PrintWritten(written);
    return 0;
}

}  // namespace km7::imagetool
