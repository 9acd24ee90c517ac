#include "commands/read_cmd.hpp"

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
    run.sayAfterFailure = SayChipStateAfterFailure;
    CheckLastUpdate(run.journal, _pcSaveFName);
    SayUnfinishedSaves({_pcSaveFName});
    CheckSaveName(_pcSaveFName);
    const ChipState identified = StartFlashMode(link, run.chipRecord);
    JournalStartRead(run.journal, link, identified);
    const strucManuInfo& chip = identified.Row();
    const DWORD dSize = dSaveSize(identified);
    const WORD wSum = SaveFlash(link._position, run.progress, _pcSaveFName, dSize);
    JournalSaved(run.journal, _pcSaveFName, dSize, wSum, 0);

    gotoxy(22, 18);
    cprintf(">>> FLASH %s : %lu BYTES", chip.pcFlashStr, static_cast<unsigned long>(chip.dSize));
    ShowChecksumLine(wSum);
    ShowOK();
    gotoxy(27, 20);
    cprintf(" >> FIRMWARE SAVED TO %s <<", _pcSaveFName);
}

}  // namespace km7
