/*
 * Builds the data for three man pages, one for each command-line tool, without formatting or
 * printing anything. The body of each page comes from the help text its tool supplies, so a change
 * to that text reaches the page too. Summaries, cross-references and status notes are written here
 * by hand and need care when a tool changes.
 */
#include "tools/man/tool_pages.hpp"

#include "tools/km7/help_text.hpp"
#include "tools/km7_image/commands.hpp"
#include "tools/km7_sim/usage.hpp"
#include "ui/command_line.hpp"

namespace km7::mantool {

// KM7_DOC_DIR: where make install puts the guides, below its prefix.
constexpr const char kGuides[] =
    "The hardware guide (hardware.md: the owner's checklist, from whether the PC is supported "
    "to the check after the reboot, then every exit status and what to do after it) and the "
    "simulator's description (simulator.md) are installed in " KM7_DOC_DIR
    " under the installation prefix; in the source they are in docs/.";

std::vector<PageSource> ToolPages() {
    // Gives "km7 Ver 1.01" on all three pages; the std::string is needed because two char pointers
    // cannot be added.
    const std::string version = std::string("km7 ") + kVersion;
    PageSource km7{
        .name = "km7",
        .section = 8,
        .summary =
            "update the firmware of an E-IDE/ATAPI CD-RW/DVD-ROM drive on the PC's IDE ports",
        .version = version,
        .texts = {{"", realtool::HelpText()}},
        .furtherHeading = "",
        .statusNote = "",
        .seeAlso = {"km7-sim(1)", "km7-image(1)"},
        .guideNote = kGuides,
    };
    // The seeAlso entries repeat the name and section of the other two pages, so renaming or
    // moving one means editing both others.
    PageSource sim{
        .name = "km7-sim",
        .section = 1,
        .summary = "run km7 against a simulated drive",
        .version = version,
        .texts = {{"", simtool::UsageText()}},
        .furtherHeading = "",
        .statusNote = "Any other status is the one km7 ends with: see km7(8).",
        .seeAlso = {"km7(8)", "km7-image(1)"},
        .guideNote = kGuides,
    };
    // The general help has an empty heading; the three subcommand texts carry their own, under
    // COMMANDS.
    PageSource image{
        .name = "km7-image",
        .section = 1,
        .summary = "check, make and convert firmware images for km7",
        .version = version,
        .texts = {{"", imagetool::kHelp},
                  {"km7-image info", imagetool::kInfoHelp},
                  {"km7-image make", imagetool::kMakeHelp},
                  {"km7-image convert", imagetool::kConvertHelp}},
        .furtherHeading = "COMMANDS",
        .statusNote = "",
        .seeAlso = {"km7(8)", "km7-sim(1)"},
        .guideNote = kGuides,
    };
    return {km7, sim, image};
}

}  // namespace km7::mantool
