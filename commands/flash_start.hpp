// The start that every command makes: the drive found and put into flash mode, and the chip
// on its board identified.
#pragma once

#include "commands/run_state.hpp"
#include "flash/chip_state.hpp"

namespace km7 {

// Discovery, flash-mode entry and identification, which gives the chip; a failure of any ends
// the program through the error exit ("fail to initial IDE port, ...", "fail to identify the
// flash type!"). What the run then sends to the chip is kept in its chip record.
ChipState StartFlashMode(RunState& run);

}  // namespace km7
