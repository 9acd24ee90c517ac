// Erase of the flash under the image window that starts at dStartAddr: the whole chip, or
// sector by sector.
#pragma once

#include "flash/flash_bus.hpp"
#include "platform/types.hpp"

namespace km7 {

struct ChipState;

// 1 erased or no erase needed; 0 a command failed or an erase failed eleven times.
BYTE fgEraseFlash(FlashBus& bus, ChipState& chip, DWORD dStartAddr);

}  // namespace km7
