// The firmware write command: the whole update from flash-mode entry to the OK panel.
#pragma once

#include "commands/run_state.hpp"
#include "platform/types.hpp"

namespace km7 {

// Returns only after a complete update; every failure ends the program through ErrMsg.
void WriteCmd(RunState& run);

}  // namespace km7
