// Programming of one write unit of _wWRITE_SEC_SIZE image bytes from bank _bWBank at _wWIdx.
#pragma once

#include "platform/types.hpp"

namespace km7 {

extern WORD _wSecSum;  // 16-bit sum of the last write unit's image bytes

// 1 the whole unit is programmed (page writing: and compared equal); 0 on failure.
BYTE fgSProgramFlash(DWORD dAddr);

}  // namespace km7
