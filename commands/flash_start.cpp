#include "commands/flash_start.hpp"

#include "drive/discovery.hpp"
#include "driver/err_msg.hpp"
#include "driver/globals.hpp"
#include "flash/chip_commands.hpp"
#include "flash/drive_flash_bus.hpp"

namespace km7 {

ChipState StartFlashMode() {
    // From the first cycle on, every way out sends the leave-flash-mode command.
    _fgDriveTouched = 1;
    int iResult = iInitIDE();
    if (iResult == -1) {
        ErrMsg(ERR_IDE_REBOOT);
    }
    if (iResult == -2) {
        ErrMsg(ERR_IDE_CHECK);
    }
    DriveFlashBus bus;
    ChipState chip;
    if (!fgIdentifyFlash(bus, chip)) {
        ErrMsg(ERR_IDENTIFY);
    }
    return chip;
}

}  // namespace km7
