// The leave-flash-mode command, sent on every way out once a command has run.
#pragma once

#include "platform/types.hpp"

namespace km7 {

// 0x88 to sector count, 0x03 to features, 0x81 to command, one status read; nothing while
// _fgIsDrive is 0. Always 1.
BYTE fgResetIDE();

}  // namespace km7
