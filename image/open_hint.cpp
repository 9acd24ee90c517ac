/*
 * Turns the recorded cause of a failed image open into lines for standard error.
 * SayWhyImageNotOpened takes the cause and the ambiguous matches from the file layer, which keeps
 * them only until the next name is resolved, so it has to run before another file is opened. An
 * ambiguous name gets its list of candidates; other causes get one line that names the cause, and
 * some of them a second with advice.
 */
#include "image/open_hint.hpp"

#include <strings.h>

#include <string>
#include <vector>

#include "platform/after_screen.hpp"
#include "platform/files.hpp"
#include "platform/files_cause.hpp"
#include "ui/rerun_command.hpp"

namespace km7 {
namespace {

// The screen has no room for a list of file names.
void NameCandidates(const char* pcName) {
    SayAfterScreen(
        "%s names more than one file when letter case is ignored; the update takes none of "
        "them:",
        pcName);
    for (const std::string& candidate : AmbiguousMatches()) {
        SayAfterScreen("  %s", candidate.c_str());
    }
}

// The extension the owner typed in front of the one appended ("FW.HEX" of "FW.HEX.HEX"), or
// empty.
std::string TypedExtension(const std::string& name) {
    // A shorter name cannot hold two extensions, and the subtraction below would wrap.
    if (name.size() < 2 * kExtensionLength) {
        return {};
    }
    // Skips the appended extension and takes the one before it: in the ten characters of
    // FW.HEX.HEX, the four from offset 2.
    const std::string typed = name.substr(name.size() - 2 * kExtensionLength, kExtensionLength);
    if (strcasecmp(typed.c_str(), ".HEX") == 0 || strcasecmp(typed.c_str(), ".KBN") == 0) {
        return typed;
    }
    return {};
}

void SayNoSuchFile(const CommandRequest& request) {
    const std::string& name = request.fileName;
    const std::string typed = TypedExtension(name);
    if (typed.empty()) {
        SayAfterScreen(
            "the extension .HEX is added to the name given, or .KBN when B follows: check the "
            "name and the folder km7 runs in.");
        return;
    }
    // This call takes off the appended extension and the next one the typed extension: FW.HEX.HEX
    // becomes FW.HEX, then FW.
    const std::string given = NameWithoutExtension(name.c_str());
    Rerun rerun = ThisRun(request);
    rerun.base = NameWithoutExtension(given.c_str());
    // The typed extension decides the format of the suggested command, not the one km7 appended:
    // FW.KBN.HEX leads to a .KBN run.
    rerun.fgHexFile = strcasecmp(typed.c_str(), ".HEX") == 0 ? 1 : 0;
    SayAfterScreen(
        "%s was given with its extension, which km7 adds itself (.HEX, or .KBN when B "
        "follows); give the name without it: %s",
        given.c_str(), RerunCommand(rerun).c_str());
}

}  // namespace

void SayWhyImageNotOpened(const CommandRequest& request) {
    const char* pcName = request.fileName.c_str();
    const FileFailure failure = LastFileFailure();
    // With no matches to list, the general line below still gives the cause.
    if (failure.cause == FileCause::kAmbiguous && !AmbiguousMatches().empty()) {
        NameCandidates(pcName);
        return;
    }
    SayAfterScreen("cannot open the image %s: %s.", pcName, FileFailureText(failure).c_str());
    switch (failure.cause) {
        case FileCause::kNoSuchFile:
            SayNoSuchFile(request);
            break;
        case FileCause::kNoSuchFolder:
        case FileCause::kNotAFolder:
            SayAfterScreen("check the folders in the name.");
            break;
        case FileCause::kFolder:
        case FileCause::kFifo:
        case FileCause::kDevice:
        case FileCause::kNotAFile:
            SayAfterScreen(
                "the image is read twice, from a regular file only: name the image file itself, "
                "or copy the image into one.");
            break;
        case FileCause::kNoPermission:
            SayAfterScreen(
                "the file must be readable and its folders searchable by km7: check their "
                "permissions.");
            break;
        default:
            break;
    }
}

}  // namespace km7
