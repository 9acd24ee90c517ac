// The command an owner types to run the program again, as a hint after the screen gives it:
// this run's program option, image and file type, with the position or the image named as
// the hint says. "km7" is the program's name on the PC, whichever tool ran it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/types.hpp"
#include "ui/command_line.hpp"

namespace km7 {

inline constexpr std::size_t kExtensionLength = 4;  // ".HEX", ".KBN"

struct Rerun {
    // The NAME of this run's --backup NAME or --read NAME in front, without the extension the
    // command line appended; empty: no save option.
    std::string save;
    BYTE fgRead = 0;      // 1: the save option is --read, and no image follows it
    BYTE fgVerify = 0;    // 1: --verify in front of the image's name
    std::string base;     // the image's name without its extension (unused by --read)
    BYTE bMode = 0;       // the position to force, 1-4; any other value forces none
    BYTE fgHexFile = 1;   // 0 adds the file type B
    std::string channel;  // --channel's ports; empty: the legacy channels
};

// A name of this run without the extension that the command line appended to it.
std::string NameWithoutExtension(const char* pcName);

// The run the request asks for: its channel, program option, image, forced position and type.
Rerun ThisRun(const CommandRequest& request);
// The saved firmware `saved` written back as a binary image, at position bMode (any other
// value than 1-4: searched) on the channel `channel` (empty: the legacy channels).
Rerun RestoreRun(const std::string& saved, BYTE bMode, const std::string& channel);
// ", or write back the saved firmware SAVED, COMMAND": the way back a rerun hint ends with.
std::string WriteBackHint(const std::string& saved, BYTE bMode, const std::string& channel);
// "km7 [--channel CMD,CTL] [--backup NAME | --verify] BASE [POSITION] [B]", or
// "km7 [--channel CMD,CTL] --read NAME [POSITION]"; a name with anything but letters, digits
// and . _ - / + , : @ % = is quoted for the shell.
std::string RerunCommand(const Rerun& rerun);

}  // namespace km7
