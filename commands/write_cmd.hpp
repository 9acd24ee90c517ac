// The firmware write command: the whole update from flash-mode entry to the OK panel.
#pragma once

#include "drive/drive_link.hpp"
#include "platform/types.hpp"

namespace km7 {

extern WORD _wDataSum;  // 16-bit sum of all programmed image bytes, shown at the end

// Returns only after a complete update; every failure ends the program through ErrMsg.
void WriteCmd(DriveLink& link);

}  // namespace km7
