// What `km7 --help` and `km7 --version` print: plain text, no screen, no port, no setting.
#pragma once

#include <cstring>
#include <string>

#include "ui/command_line.hpp"

namespace km7::realtool {

// One usage line a form of the command line; the program's own options from their table.
inline std::string HelpText() {
    constexpr std::size_t kTextColumn = 14;  // where each argument's description starts
    std::string forms;
    std::string options;
    for (const ProgramOption& option : kProgramOptions) {
        forms += std::string(forms.empty() ? "Usage: " : "       ") + "km7 " + option.pcForm + "\n";
        std::string label = std::string("  ") + option.pcOption + " " + option.pcValue;
        label += label.size() < kTextColumn ? std::string(kTextColumn - label.size(), ' ')
                                            : "\n" + std::string(kTextColumn, ' ');
        options += label + option.pcHelp + "\n";
    }
    return std::string("km7 ") + kVersion +
           ": firmware update of the drive on the PC's own IDE ports (x86 Linux, root).\n"
           "\n" +
           forms +
           "       km7 --help | -h | --version\n"
           "\n"
           "  <FILENAME>  the image's base name, without extension: FILENAME.HEX, or\n"
           "              FILENAME.KBN with B\n"
           "  IDE port    1 primary master, 2 primary slave, 3 secondary master,\n"
           "              4 secondary slave; without it km7 searches all four\n"
           "  B           a binary image (FILENAME.KBN)\n" +
           options +
           "              NAME is upper-cased; an existing file is never replaced. The file\n"
           "              is a binary image: km7 NAME B writes the saved firmware back\n"
           "\n"
           "Setting:\n"
           "  KM7_GUARD   the drive's own guard word for its upgrade packet, one to four\n"
           "              hex digits, set as KM7_GUARD=XXXX with the drive's own digits;\n"
           "              km7 cannot find it out\n"
           "\n"
           "Exit status: 0 updated or saved, 1 usage shown, 2 KM7_GUARD missing or malformed,\n"
           "or an option or a name that km7 cannot take (the reason on standard error),\n"
           "240-255 the error shown on the screen.\n"
           "\n"
           "Read docs/hardware.md before the first run: setting up the PC, freeing the IDE\n"
           "channel, the guard word, and what to do when an update fails.\n";
}

inline std::string VersionText() { return std::string("km7 ") + kVersion + "\n"; }

// The text for a first argument that asks for help or the version; null for any other.
inline const char* AnswerFor(const char* pcArg) {
    static const std::string help = HelpText();
    static const std::string version = VersionText();
    if (std::strcmp(pcArg, "--help") == 0 || std::strcmp(pcArg, "-h") == 0) {
        return help.c_str();
    }
    if (std::strcmp(pcArg, "--version") == 0) {
        return version.c_str();
    }
    return nullptr;
}

}  // namespace km7::realtool
