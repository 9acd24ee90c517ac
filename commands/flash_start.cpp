#include "commands/flash_start.hpp"

#include "drive/discovery.hpp"
#include "driver/err_msg.hpp"
#include "driver/globals.hpp"
#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "platform/progress_lines.hpp"

namespace km7 {

void StartFlashMode() {
    // From the first cycle on, every way out sends the leave-flash-mode command.
    _fgDriveTouched = 1;
    int iResult = iInitIDE();
    if (iResult == -1) {
        ErrMsg(ERR_IDE_REBOOT);
    }
    if (iResult == -2) {
        ErrMsg(ERR_IDE_CHECK);
    }
    if (!fgIdentifyFlash()) {
        ErrMsg(ERR_IDENTIFY);
    }
    ProgressLine("chip %s, %u KB", _rManuInfo[_bFlashId].pcFlashStr,
                 _rManuInfo[_bFlashId].dSize / 1024u);
}

}  // namespace km7
