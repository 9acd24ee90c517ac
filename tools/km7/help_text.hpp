// What `km7 --help`, `km7 --version` and `km7 --channels` print: plain text, no screen, no
// port, no setting.
#pragma once

#include <cstring>
#include <string>

#include "platform/channel_listing.hpp"
#include "ui/command_line.hpp"

namespace km7::realtool {

// One usage line a form of the command line; the program's own options from their table.
inline std::string HelpText() {
    constexpr std::size_t kTextColumn = 14;  // where each argument's description starts
    std::string forms;
    std::string saves;   // the options that take a NAME, which the note below explains
    std::string others;  // --verify FILENAME, --channel CMD,CTL
    for (const ProgramOption& option : kProgramOptions) {
        forms += std::string(forms.empty() ? "Usage: " : "       ") + "km7 " + option.pcForm + "\n";
        std::string label = std::string("  ") + option.pcOption + " " + option.pcValue;
        // Padded or broken a piece at a time: GCC 12 at -O3 takes "\n" + blanks for an
        // overlapping copy.
        if (label.size() < kTextColumn) {
            label.append(kTextColumn - label.size(), ' ');
        } else {
            label += '\n';
            label.append(kTextColumn, ' ');
        }
        (option.eKind == OPT_BACKUP || option.eKind == OPT_READ ? saves : others) +=
            label + option.pcHelp + "\n";
    }
    return std::string("km7 ") + kVersion +
           ": firmware update of the drive on the PC's own IDE ports (x86 Linux, root).\n"
           "\n" +
           forms +
           "       km7 --channels\n"
           "       km7 --help | -h | --version\n"
           "\n"
           "  <FILENAME>  the image's base name, without extension: FILENAME.HEX, or\n"
           "              FILENAME.KBN with B\n"
           "  IDE port    1 primary master, 2 primary slave, 3 secondary master,\n"
           "              4 secondary slave; without it km7 searches all four\n"
           "  B           a binary image (FILENAME.KBN)\n" +
           saves +
           "              NAME is upper-cased; an existing file is never replaced. The file\n"
           "              is a binary image: km7 NAME B writes the saved firmware back\n" +
           others +
           "  --channels  list the PC's IDE channels: the legacy ones and each PCI IDE\n"
           "              controller's, with their ports, mode and the driver that holds\n"
           "              them, read from sysfs and /proc/ioports; no port, no root needed\n"
           "\n"
           "Setting:\n"
           "  KM7_GUARD   the drive's own guard word for its upgrade packet, one to four\n"
           "              hex digits, set as KM7_GUARD=XXXX with the drive's own digits;\n"
           "              km7 cannot find it out\n"
           "  KM7_SCREEN  a file to save the final screen in, as a screen dump (the text,\n"
           "              then its colours), whatever the terminal shows\n"
           "\n"
           "Exit status: 0 updated, saved, verified (the chip holds the image) or listed, 1\n"
           "usage shown, 2 KM7_GUARD missing or malformed, or an option or a name that km7\n"
           "cannot take (the reason on standard error), 240-255 the error shown on the screen\n"
           "(245 after --verify: the chip differs from the image, or the drive stopped\n"
           "answering).\n"
           "\n"
           "Read docs/hardware.md before the first run: setting up the PC, freeing the IDE\n"
           "channel, the guard word, and what to do when an update fails.\n";
}

inline std::string VersionText() { return std::string("km7 ") + kVersion + "\n"; }

// The text for a first argument that asks for help, the version or the channels; null for any
// other.
inline const char* AnswerFor(const char* pcArg) {
    static const std::string help = HelpText();
    static const std::string version = VersionText();
    if (std::strcmp(pcArg, "--help") == 0 || std::strcmp(pcArg, "-h") == 0) {
        return help.c_str();
    }
    if (std::strcmp(pcArg, "--version") == 0) {
        return version.c_str();
    }
    if (std::strcmp(pcArg, "--channels") == 0) {
        static const std::string listing = ChannelListing("/");
        return listing.c_str();
    }
    return nullptr;
}

}  // namespace km7::realtool
