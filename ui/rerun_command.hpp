// The command an owner types to run the program again, as a hint after the screen gives it:
// this run's program option, image and file type, with the position or the image named as
// the hint says. "km7" is the program's name on the PC, whichever tool ran it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/types.hpp"
#include "ui/globals.hpp"

namespace km7 {

inline constexpr std::size_t kExtensionLength = 4;  // ".HEX", ".KBN"

struct Rerun {
    BYTE fgSaveOption = 0;  // 1: this run's --backup NAME or --read NAME in front
    BYTE fgVerify = 0;      // 1: --verify in front of the image's name
    std::string base;       // the image's name without its extension (unused by --read)
    BYTE bMode = 0;         // the position to force, 1-4; any other value forces none
    BYTE fgHexFile = 1;     // 0 adds the file type B
    // --channel's ports, this run's unless told otherwise; empty: the legacy channels.
    std::string channel = _pcChannelOption != nullptr ? _pcChannelOption : "";
};

// A name of this run without the extension that the command line appended to it.
std::string NameWithoutExtension(const char* pcName);

// This run as the command line set it: its program option, image and forced position, and the
// image's type fgHexFile.
Rerun ThisRun(BYTE fgHexFile);
// "km7 [--channel CMD,CTL] [--backup NAME | --verify] BASE [POSITION] [B]", or
// "km7 [--channel CMD,CTL] --read NAME [POSITION]"; a name with anything but letters, digits
// and . _ - / + , : @ % = is quoted for the shell.
std::string RerunCommand(const Rerun& rerun);

}  // namespace km7
