/*
 * Saves the chip to the named file and shows the closing lines. The steps run in a fixed order:
 * what earlier runs left behind is told and the name checked before flash mode starts, and the
 * journal's first line waits for the identified chip.
 */
#include "commands/read_cmd.hpp"

#include <string>

#include "commands/chip_report.hpp"
#include "commands/flash_save.hpp"
#include "commands/flash_start.hpp"
#include "commands/journal.hpp"
#include "commands/progress.hpp"
#include "commands/save_size.hpp"
#include "commands/unfinished_saves.hpp"
#include "flash/chip_table.hpp"
#include "platform/console.hpp"
#include "ui/command_line.hpp"
#include "ui/err_msg.hpp"
#include "ui/screen.hpp"

namespace km7 {

void ReadCmd(RunState& run) {
    DriveLink& link = run.link;
    // Set before the first step that can fail, so that the error exit has it from the start.
    run.sayAfterFailure = SayChipStateAfterFailure;
    // Points into run.request, which is const and lives as long as the run, so it stays valid
    // throughout.
    const char* pcSaveName = run.request.saveName.c_str();
    CheckLastUpdate(run.journal, pcSaveName);
    SayUnfinishedSaves({pcSaveName});
    CheckSaveName(pcSaveName);
    const ChipState identified = StartFlashMode(run);
    JournalStartRead(run.journal, run.request, link, identified);
    const strucManuInfo& chip = identified.Row();
    const DWORD dSize = dSaveSize(identified);
    const WORD wSum = SaveFlash(link._position, run.progress, pcSaveName, dSize);
    // The last argument is 0 because this save is not a backup made ahead of an update.
    JournalSaved(run.journal, pcSaveName, dSize, wSum, 0);

    gotoxy(22, 18);
    cprintf(">>> FLASH %s : %lu BYTES", chip.pcFlashStr, static_cast<unsigned long>(chip.dSize));
    std::string done = " >> FIRMWARE SAVED TO ";
    done += pcSaveName;
    done += " <<";
    ShowDone(wSum, done.c_str());
}

}  // namespace km7
