// The read command: the chip's contents saved to a binary image, and nothing written.
#pragma once

#include "commands/run_state.hpp"

namespace km7 {

// Discovery, identification and the save into the file the request names, then the closing
// lines: the chip, the bytes saved, their checksum and the file. Returns only after a complete
// save; every failure ends the program through ErrMsg. It sends no erase, program or page
// command.
void ReadCmd(RunState& run);

}  // namespace km7
