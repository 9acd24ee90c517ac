// The leave-flash-mode command, sent on every way out once a command has run.
#pragma once

#include "drive/drive_link.hpp"
#include "platform/types.hpp"

namespace km7 {

// 0x88 to sector count, 0x03 to features, CMD_FLASH_LEAVE to command, one status read;
// nothing while the link's _fgIsDrive is 0. Always 1.
BYTE fgResetIDE(const DriveLink& link);

}  // namespace km7
