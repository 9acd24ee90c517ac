#include "ui/rerun_command.hpp"

#include <cstring>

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

Rerun ThisRun(const CommandRequest& request) {
    Rerun rerun;
    rerun.save = NameWithoutExtension(request.saveName.c_str());
    rerun.fgRead = request.eKind == REQ_READ ? 1 : 0;
    rerun.fgVerify = request.eKind == REQ_VERIFY ? 1 : 0;
    rerun.base = NameWithoutExtension(request.fileName.c_str());
    rerun.bMode = ForcedPosition(request) ? request.bMode : 0;
    rerun.fgHexFile = request.fgHexFile;
    rerun.channel = request.channelOption;
    return rerun;
}

Rerun RestoreRun(const std::string& saved, BYTE bMode, const std::string& channel) {
    Rerun restore;
    restore.base = NameWithoutExtension(saved.c_str());
    restore.bMode = bMode;
    restore.channel = channel;
    restore.fgHexFile = 0;
    return restore;
}

std::string WriteBackHint(const std::string& saved, BYTE bMode, const std::string& channel) {
    // Pieces appended one at a time: a single sum of strings trips GCC 12's -Wrestrict at -O3.
    std::string hint = ", or write back the saved firmware ";
    hint += saved;
    hint += ", ";
    hint += RerunCommand(RestoreRun(saved, bMode, channel));
    return hint;
}

std::string RerunCommand(const Rerun& rerun) {
    const BYTE fgRead = !rerun.save.empty() && rerun.fgRead;
    std::string command = "km7";
    if (!rerun.channel.empty()) {
        command += " --channel ";
        command += rerun.channel;
    }
    if (!rerun.save.empty()) {
        command += fgRead ? " --read " : " --backup ";
        command += ShellWord(rerun.save);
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
