// Erase of the flash under the current image window: the whole chip, or sector by sector.
#pragma once

#include "platform/types.hpp"

namespace km7 {

// 1 erased or no erase needed; 0 a command failed or an erase failed eleven times.
BYTE fgEraseFlash();

}  // namespace km7
