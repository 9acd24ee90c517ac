// The journal, KM7.LOG in the image's folder (for --read: the save's folder): one line per
// step of an update or a save, each on the disk before the next step, so that after a power
// cut or a killed run the next run can say which update did not finish and how far it came.
// A journal that cannot be kept is warned of and the run goes on without one.
#pragma once

#include <string>

#include "drive/drive_link.hpp"
#include "flash/chip_state.hpp"
#include "image/image_state.hpp"
#include "platform/types.hpp"
#include "ui/command_line.hpp"

namespace km7 {

inline constexpr char kJournalName[] = "KM7.LOG";

// One run's journal: the file it appends to and the backups it knows of.
struct Journal {
    int fd = -1;
    bool fgRefused = false;     // the journal found there may not be used: warned once
    std::string thisBackup;     // the backup this run saved whole
    std::string journalBackup;  // the backup the unfinished update of the journal saved
};

// Before the drive is touched: when the journal of the folder of `pcFileName` shows an update
// with no end, says which one, how far it came and what to do now, on standard error.
void CheckLastUpdate(Journal& journal, const char* pcFileName);
// The first line of this run's journal, once the chip is known and before anything is saved
// or erased: the request's image and save, where the drive was found. The end line with the
// status follows at exit, on every way out, so `journal` lasts until the exit (the run's does).
void JournalStartUpdate(Journal& journal, const CommandRequest& request, const DriveLink& link,
                        const ImageState& image, const ChipState& chip, DWORD dImageStart);
void JournalStartRead(Journal& journal, const CommandRequest& request, const DriveLink& link,
                      const ChipState& chip);
// A step, as "WHAT KEY=N", or "WHAT" alone without a key.
void JournalStep(Journal& journal, const char* pcWhat, const char* pcKey = nullptr, int iValue = 0);
// The save is whole on the disk; a backup before an update is named in what to do after a
// failure.
void JournalSaved(Journal& journal, const char* pcName, DWORD dSize, WORD wSum, BYTE fgBackup);

// The saved firmware that writes the drive's old firmware back: this run's backup, else the
// one the unfinished update of the journal named; empty when there is none.
std::string KnownBackup(const Journal& journal);

}  // namespace km7
