/*
 * Brings the drive into flash mode and identifies its chip in a fixed order, where each failure
 * leaves through ErrMsg with its own message and so the later steps can rely on the earlier ones.
 */
#include "commands/flash_start.hpp"

#include "commands/twin_chip.hpp"
#include "drive/discovery.hpp"
#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "flash/drive_flash_bus.hpp"
#include "platform/progress_lines.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

ChipState StartFlashMode(RunState& run) {
    DriveLink& link = run.link;
    // From the first cycle on, every way out sends the leave-flash-mode command.
    link._fgDriveTouched = 1;
    int iResult = iInitIDE(link, run.request);
    if (iResult == -1) {
        ErrMsg(ERR_IDE_REBOOT);
    }
    if (iResult == -2) {
        ErrMsg(ERR_IDE_CHECK);
    }
    DriveFlashBus bus(link._position);
    ChipState chip;
    // The returned state still points at the record inside run, so run must outlive it.
    chip.pRecord = &run.chipRecord;
    if (!fgIdentifyFlash(bus, chip)) {
        ErrMsg(ERR_IDENTIFY);
    }
    TellTwinChip(bus, chip, run.request.saveName.empty() ? 0 : 1);
    ProgressLine("chip %s, %u KB", chip.Row().pcFlashStr, chip.Row().dSize / 1024u);
    return chip;
}

}  // namespace km7
