/*
 * Keeps a journal of steps beside the image or save file, so that a later run can tell that an
 * update was cut off. CheckLastUpdate reads the old text first, picks out the last update without
 * an end line and says how far it came and how to repeat it. Then a start function opens the file
 * and writes the first line, JournalStep and JournalSaved append to it, and an exit action adds
 * the end line. The Journal object carries the descriptor, the refusal flag and the backup names
 * between these calls; a descriptor below 0 means that nothing is written.
 */
#include "commands/journal.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "commands/journal_line.hpp"
#include "drive/atapi.hpp"
#include "image/banks.hpp"
#include "image/image_check.hpp"
#include "platform/after_screen.hpp"
#include "platform/exit.hpp"
#include "platform/files.hpp"
#include "platform/hex_word.hpp"
#include "platform/journal_file.hpp"
#include "platform/progress_lines.hpp"
#include "ui/rerun_command.hpp"

namespace km7 {
namespace {

// KM7.LOG beside the file: in the folder the image was found in, or, for a save still to be
// made, in the folder its name gives.
std::string JournalPathFor(const char* pcFileName) {
    const std::string name = pcFileName;
    const std::string resolved = ResolveFileName(name);
    const std::string& path = resolved.empty() ? name : resolved;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return kJournalName;
    }
    std::string folder = path.substr(0, slash + 1);
    // The file itself was not found, as with a save still to be made, so its folder is resolved
    // alone. For "out/OLD" that is "out", and the journal goes into the folder found for it. A
    // slash at position 0 is left as it is, since the part before it is empty.
    if (resolved.empty() && slash > 0) {
        const std::string found = ResolveFileName(path.substr(0, slash));
        if (!found.empty()) {
            folder = found + "/";
        }
    }
    return folder + kJournalName;
}

// The time is UTC, so the lines do not depend on the PC's time zone.
std::string DateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void Append(Journal& journal, const JournalLine& line) {
    if (journal.fd < 0) {
        return;
    }
    if (!AppendJournalLine(journal.fd, FormatJournalLine(line))) {
        SayAfterScreen(
            "warning: the journal %s could not be written: the rest of this run is not "
            "in it.",
            kJournalName);
        // Closing here makes each later Append return at once, so the warning is said a single
        // time and the update itself goes on.
        close(journal.fd);
        journal.fd = -1;
    }
}

// Opens the journal beside `pcFileName`, writes `start` and adds the end line to every way out.
void Start(Journal& journal, const char* pcFileName, const JournalLine& start) {
    // CheckLastUpdate has already given the reason, so a second warning is spared.
    if (journal.fgRefused) {
        return;
    }
    const JournalOpen opened = OpenJournalForAppend(JournalPathFor(pcFileName));
    if (opened.fd < 0) {
        SayAfterScreen("warning: no journal is kept this run: %s.", opened.problem.c_str());
        return;
    }
    journal.fd = opened.fd;
    Append(journal, start);
    // The action holds a reference, so the journal must live until the program's exit. The
    // descriptor is tested again after Append, which closes it itself when the write fails.
    AddExitAction([&journal](int status) {
        Append(journal, {"end", {{"status", std::to_string(status)}}});
        if (journal.fd >= 0) {
            close(journal.fd);
            journal.fd = -1;
        }
    });
}

// Both start lines share these fields. SayUnfinished looks them up by the same names, so a renamed
// key must change there too.
void DriveFields(JournalLine& line, const CommandRequest& request, const DriveLink& link,
                 const ChipState& chip) {
    line.fields.emplace_back("position", std::to_string(link._bMode));
    if (!request.channelOption.empty()) {
        line.fields.emplace_back("channel", request.channelOption);  // the position's channel
    }
    line.fields.emplace_back("product", reinterpret_cast<const char*>(link.preimodel));
    line.fields.emplace_back("chip", std::to_string(chip._bFlashId));
}

// The steps of the journal's last update, from its start line on; empty when that update has
// an end line or there is none.
std::vector<JournalLine> UnfinishedUpdate(const std::string& text) {
    std::vector<JournalLine> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // A line without its line end was cut while it was written: it is left out, and what
        // is said of the steps after the last whole line ("nothing after it is known") holds.
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(ParseJournalLine(text.substr(at, end - at)));
        at = end + 1;
    }
    std::vector<JournalLine> update;
    bool fgEnded = false;  // the update's own end line was found
    bool fgLater = false;  // a save run began after it: its lines are its own
    for (const JournalLine& line : lines) {
        // Each update line drops what was gathered before it, so the last update remains. After
        // the lines update, erased, read, end, the end belongs to the read and the update still
        // counts as unfinished. After update, erased, end it is finished, whatever status the end
        // line gives.
        if (line.event == "update") {
            update = {line};
            fgEnded = fgLater = false;
        } else if (update.empty() || fgLater) {
            continue;
        } else if (line.event == "read") {
            fgLater = true;
        } else if (line.event == "end") {
            fgEnded = true;
        } else {
            update.push_back(line);
        }
    }
    if (fgEnded) {
        update.clear();
    }
    return update;
}

// The last step of the unfinished update in words.
std::string HowFar(const std::vector<JournalLine>& update) {
    const std::string windows = update.front().Field("windows");
    // Searched from the newest step back, so the first known event decides and unknown ones are
    // passed over. The update line itself matches none of the names, which leads to the text after
    // the loop.
    for (auto it = update.rbegin(); it != update.rend(); ++it) {
        const std::string window = it->Field("window");
        const std::string ofWindows = "window " + window + " of " + windows;
        if (it->event == "saved") {
            return "the chip saved whole in " + it->Field("file") + ", nothing erased yet";
        }
        if (it->event == "erased") {
            return ofWindows + " erased, not yet written";
        }
        if (it->event == "written") {
            return ofWindows + " erased and written";
        }
        if (it->event == "erase-failed") {
            return "the erase of " + ofWindows + " failed";
        }
        if (it->event == "write-failed") {
            return "writing " + ofWindows + " failed";
        }
        if (it->event == "restart") {
            return "restart " + it->Field("number") + " of the whole image";
        }
        if (it->event == "read-back") {
            return "every window written, the read-back begun";
        }
    }
    return "its start, before any save or erase";
}

void SayUnfinished(Journal& journal, const std::vector<JournalLine>& update) {
    const JournalLine& start = update.front();
    for (const JournalLine& line : update) {
        if (line.event == "saved") {
            // The last saved line wins. The name is kept in the journal object because KnownBackup
            // offers it later if this run makes no backup of its own.
            journal.journalBackup = line.Field("file");
        }
    }
    const std::string image = start.Field("image");
    const int iPosition = std::atoi(start.Field("position").c_str());
    Rerun again;
    again.base = NameWithoutExtension(image.c_str());
    again.bMode = static_cast<BYTE>(iPosition);
    again.channel = start.Field("channel");
    // The length is tested first because the subtraction is unsigned and would wrap for a shorter
    // name. The comparison is case-sensitive: "FW512.HEX" matches and "FW512.hex" does not.
    again.fgHexFile =
        image.size() >= kExtensionLength &&
                image.compare(image.size() - kExtensionLength, kExtensionLength, ".HEX") == 0
            ? 1
            : 0;
    std::vector<std::string> lines = {
        "the journal " + std::string(kJournalName) +
            " shows an update that did not finish: " + image + " (checksum " +
            start.Field("checksum") + ", " + start.Field("windows") + " windows) at position " +
            start.Field("position") + ", drive " + start.Field("product") + ", chip row " +
            start.Field("chip") + ", started " + start.Field("date") + ".",
        "the last step it recorded: " + HowFar(update) + "; nothing after it is known.",
        "the chip may hold part of a firmware: run the update again with the same image and "
        "position, " +
            RerunCommand(again)};
    if (!journal.journalBackup.empty()) {
        lines.back() += WriteBackHint(journal.journalBackup, again.bMode, again.channel);
    }
    // The last line is closed here and not in the list above, so that the hint can still join its
    // sentence.
    lines.back() += ".";
    // Said now, before the drive is touched. On a terminal the screen is up already and
    // would cover the lines: there they come as progress lines where the terminal shows
    // those, and after the screen at the exit in any case.
    if (isatty(STDERR_FILENO)) {
        for (const std::string& line : lines) {
            ProgressLine("%s", line.c_str());
            SayAfterScreen("%s", line.c_str());
        }
        return;
    }
    // Flushed first so that output already waiting on stdout comes before these lines when both
    // streams go to the same place.
    std::fflush(stdout);
    for (const std::string& line : lines) {
        std::fprintf(stderr, "km7: %s\n", line.c_str());
    }
}

}  // namespace

// Must run before this run's own start line is written, or that line would itself be taken for an
// unfinished update.
void CheckLastUpdate(Journal& journal, const char* pcFileName) {
    const JournalOpen opened = OpenJournalForReading(JournalPathFor(pcFileName));
    if (opened.fd < 0) {
        // No descriptor and no problem text means there is nothing to report, so the run goes on
        // and the start function may still open a journal.
        if (!opened.problem.empty()) {
            journal.fgRefused = true;
            SayAfterScreen("warning: no journal is kept this run: %s.", opened.problem.c_str());
        }
        return;
    }
    const std::optional<std::string> text = ReadJournalText(opened.fd);
    close(opened.fd);
    if (!text) {
        return;
    }
    const std::vector<JournalLine> update = UnfinishedUpdate(*text);
    if (!update.empty()) {
        SayUnfinished(journal, update);
    }
}

void JournalStartUpdate(Journal& journal, const CommandRequest& request, const DriveLink& link,
                        const ImageState& image, const ChipState& chip, DWORD dImageStart) {
    JournalLine start{"update",
                      {{"date", DateNow()},
                       {"image", request.fileName},
                       {"checksum", HexDigits(wCheckedImageSum(image), 4)},
                       {"windows", std::to_string(image._bChkWindows)},
                       {"address", "0x" + HexDigits(dImageStart, 5)}}};
    DriveFields(start, request, link, chip);
    start.fields.emplace_back("backup", request.saveName.empty() ? "none" : request.saveName);
    Start(journal, request.fileName.c_str(), start);
}

void JournalStartRead(Journal& journal, const CommandRequest& request, const DriveLink& link,
                      const ChipState& chip) {
    // The read event also marks for UnfinishedUpdate where the steps of an earlier update stop.
    // The journal's folder comes from the save name, since a read has no image.
    JournalLine start{"read", {{"date", DateNow()}, {"save", request.saveName}}};
    DriveFields(start, request, link, chip);
    Start(journal, request.saveName.c_str(), start);
}

// HowFar recognises steps by the exact text of pcWhat and takes the number from the key "window"
// or "number"; another spelling is skipped there. A null key gives a line without fields.
void JournalStep(Journal& journal, const char* pcWhat, const char* pcKey, int iValue) {
    JournalLine line{pcWhat, {}};
    if (pcKey != nullptr) {
        line.fields.emplace_back(pcKey, std::to_string(iValue));
    }
    Append(journal, line);
}

void JournalSaved(Journal& journal, const char* pcName, DWORD dSize, WORD wSum, BYTE fgBackup) {
    // A plain save is written to the journal but not remembered as the backup to write back after
    // a failed update.
    if (fgBackup) {
        journal.thisBackup = pcName;
    }
    Append(
        journal,
        {"saved",
         {{"file", pcName}, {"bytes", std::to_string(dSize)}, {"checksum", HexDigits(wSum, 4)}}});
}

// This run's backup comes before one named by the old journal; the result is empty when neither
// exists.
std::string KnownBackup(const Journal& journal) {
    return journal.thisBackup.empty() ? journal.journalBackup : journal.thisBackup;
}

}  // namespace km7
