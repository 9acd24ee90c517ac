// What `km7 --help` and `km7 --version` print: plain text, no screen, no port, no setting.
#pragma once

#include <cstring>
#include <string>

#include "driver/command_line.hpp"

namespace km7::realtool {

// One usage line a form of the command line; the program's own options from their table.
inline std::string HelpText() {
    constexpr std::size_t kTextColumn = 14;  // where each argument's description starts
    std::string forms;
    std::string saves;   // the options that take a NAME, which the note below explains
    std::string others;  // --verify FILENAME
    for (const ProgramOption& option : kProgramOptions) {
        forms += std::string(forms.empty() ? "Usage: " : "       ") + "km7 " + option.pcForm + "\n";
        std::string label = std::string("  ") + option.pcOption + " " + option.pcValue;
        label += label.size() < kTextColumn ? std::string(kTextColumn - label.size(), ' ')
                                            : "\n" + std::string(kTextColumn, ' ');
        (option.eKind == REQ_VERIFY ? others : saves) += label + option.pcHelp + "\n";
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
           saves +
           "              NAME is upper-cased; an existing file is never replaced. The file\n"
           "              is a binary image: km7 NAME B writes the saved firmware back\n" +
           others +
           "\n"
           "Setting:\n"
           "  KM7_GUARD   the drive's own guard word for its upgrade packet, one to four\n"
           "              hex digits, set as KM7_GUARD=XXXX with the drive's own digits;\n"
           "              km7 cannot find it out\n"
           "\n"
           "Exit status: 0 updated, saved or verified (the chip holds the image), 1 usage\n"
           "shown, 2 KM7_GUARD missing or malformed, or an option or a name that km7 cannot\n"
           "take (the reason on standard error), 240-255 the error shown on the screen (245\n"
           "after --verify: the chip differs from the image, or the drive stopped answering).\n"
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
