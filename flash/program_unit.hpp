// Programming of one write unit of _wWRITE_SEC_SIZE image bytes from bank _bWBank at _wWIdx.
#pragma once

#include <cstdint>

#include "flash/operation_bounds.hpp"
#include "platform/types.hpp"

namespace km7 {

// Polls of a page's last byte before the page write counts as not settled.
inline constexpr WORD kPageSettlePolls = 1000;

extern WORD _wSecSum;  // 16-bit sum of the last write unit's image bytes

// 1 the whole unit is programmed (page writing: and compared equal), and _wWIdx has moved past
// it, whichever the write method; 0 on failure, with _wWIdx still at the unit's start.
BYTE fgSProgramFlash(DWORD dAddr);

}  // namespace km7
