// Programming of one write unit of _wWRITE_SEC_SIZE image bytes from bank _bWBank at _wWIdx.
#pragma once

#include <cstdint>

#include "platform/types.hpp"

namespace km7 {

// The longest one byte program may keep the toggle bit going: datasheets give tens of
// microseconds, so 20 ms means the chip has stopped answering.
inline constexpr std::uint64_t kProgramToggleLimitMicros = 20'000;
// Polls of a page's last byte before the page write counts as not settled.
inline constexpr WORD kPageSettlePolls = 1000;

extern WORD _wSecSum;  // 16-bit sum of the last write unit's image bytes

// 1 the whole unit is programmed (page writing: and compared equal); 0 on failure.
BYTE fgSProgramFlash(DWORD dAddr);

}  // namespace km7
