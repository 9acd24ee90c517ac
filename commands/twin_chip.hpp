// A chip whose IDs more than one row answers, once reads have taken a row for it: what the
// owner is told, and the update's refusal where no row's geometry is safe for every chip it
// may be.
#pragma once

#include "flash/chip_state.hpp"
#include "flash/flash_bus.hpp"
#include "platform/types.hpp"

namespace km7 {

// The rows told apart by reads before anything else: a save compares the halves whole, so
// that it holds every byte of the chip; 243 when a read failed. Taken as a smaller row that
// reads cannot prove, the chip is named on standard error, with its larger twin.
void TellTwinChip(FlashBus& bus, ChipState& chip, BYTE fgForSave);

// Taken as a row with a larger twin, the chip may be either: an image that reaches past the
// row's size but fits the twin would be erased, on the smaller chip, over its own start.
// 243 with the reason, before any erase.
void RefuseImagePastTwinRow(const ChipState& chip, DWORD dImageEnd);

}  // namespace km7
