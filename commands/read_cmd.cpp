#include "commands/read_cmd.hpp"

#include "commands/flash_save.hpp"
#include "commands/flash_start.hpp"
#include "commands/progress.hpp"
#include "flash/chip_table.hpp"
#include "platform/console.hpp"
#include "ui/command_line.hpp"
#include "ui/screen.hpp"

namespace km7 {

void ReadCmd(RunState& run) {
    DriveLink& link = run.link;
    CheckSaveName(_pcSaveFName);
    const ChipState identified = StartFlashMode(link);
    // An unknown chip is read at its row's 512 KB: a smaller one repeats itself in the file.
    const strucManuInfo& chip = identified.Row();
    const WORD wSum = SaveFlash(link._position, run.progress, _pcSaveFName, chip.dSize);

    gotoxy(22, 18);
    cprintf(">>> FLASH %s : %lu BYTES", chip.pcFlashStr, static_cast<unsigned long>(chip.dSize));
    ShowChecksumLine(wSum);
    ShowOK();
    gotoxy(27, 20);
    cprintf(" >> FIRMWARE SAVED TO %s <<", _pcSaveFName);
}

}  // namespace km7
