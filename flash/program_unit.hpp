// Programming of one write unit of the chip's _wWRITE_SEC_SIZE image bytes from the image's bank
// cursor._bWBank at cursor._wWIdx.
#pragma once

#include "flash/flash_bus.hpp"
#include "flash/operation_bounds.hpp"
#include "image/image_state.hpp"
#include "platform/types.hpp"

namespace km7 {

struct ChipState;

// Polls of a page's last byte before the page write counts as not settled.
inline constexpr WORD kPageSettlePolls = 1000;

// 1 the whole unit is programmed (page writing: and compared equal), and image.cursor._wWIdx has
// moved past it, whichever the write method; 0 on failure, with image.cursor._wWIdx still at the
// unit's start. Leaves the unit's sum in chip._wSecSum.
BYTE fgSProgramFlash(FlashBus& bus, ChipState& chip, ImageState& image, DWORD dAddr);

}  // namespace km7
