#include "ui/rerun_command.hpp"

#include <cstring>

#include "ui/command_line.hpp"
#include "ui/globals.hpp"

namespace km7 {
namespace {

bool ShellSafe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("._-/+,:@%=", c) != nullptr;
}

// The word as a shell takes it back: quoted in single quotes when it needs them, an own
// single quote written as '\''.
std::string ShellWord(const std::string& word) {
    bool fgSafe = !word.empty();
    for (char c : word) {
        fgSafe = fgSafe && ShellSafe(c);
    }
    if (fgSafe) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::string NameWithoutExtension(const char* pcName) {
    if (pcName == nullptr) {
        return {};
    }
    const std::size_t uLen = std::strlen(pcName);
    return std::string(pcName, uLen >= kExtensionLength ? uLen - kExtensionLength : uLen);
}

Rerun ThisRun(BYTE fgHexFile) {
    Rerun rerun;
    rerun.fgSaveOption = _pcSaveFName != nullptr ? 1 : 0;
    rerun.fgVerify = _fgVerifyCmd;
    rerun.base = NameWithoutExtension(_pcFName);
    rerun.bMode = _force ? _bMode : 0;
    rerun.fgHexFile = fgHexFile;
    return rerun;
}

std::string RerunCommand(const Rerun& rerun) {
    const BYTE fgRead = rerun.fgSaveOption && _fgReadCmd;
    std::string command = "km7";
    if (!rerun.channel.empty()) {
        command += " --channel ";
        command += rerun.channel;
    }
    if (rerun.fgSaveOption && _pcSaveFName != nullptr) {
        command += fgRead ? " --read " : " --backup ";
        command += ShellWord(NameWithoutExtension(_pcSaveFName));
    }
    if (rerun.fgVerify) {
        command += " --verify";
    }
    // Appended a piece at a time: GCC 12 at -O3 takes " " + word for an overlapping copy.
    if (!fgRead) {
        command += ' ';
        command += ShellWord(rerun.base);
    }
    if (rerun.bMode >= 1 && rerun.bMode <= 4) {
        command += ' ';
        command += std::to_string(rerun.bMode);
    }
    if (!fgRead && !rerun.fgHexFile) {
        command += " B";
    }
    return command;
}

}  // namespace km7
