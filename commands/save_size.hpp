// How much of the chip a save reads: the whole chip, as its table row gives its size.
#pragma once

#include "flash/chip_state.hpp"
#include "platform/types.hpp"

namespace km7 {

// The size of the identified chip. A chip that matched no row has no known size, and a save
// of a guessed one would cut the firmware short or hold it several times over: then its IDs
// are said after the screen and the program ends with "fail to read flash!" before a byte of
// the chip's contents is read.
DWORD dSaveSize(const ChipState& chip);

}  // namespace km7
