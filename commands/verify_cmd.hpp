// The verify command: the chip compared with an image, and nothing erased or written.
#pragma once

#include "commands/run_state.hpp"

namespace km7 {

// The image read and checked, the drive and the chip found and checked against it as the
// update does before its first erase, then every byte of the image's windows read back, and
// the closing lines: the image's checksum and " >> FIRMWARE VERIFY DONE ! <<". Returns only
// when the chip holds the image; every failure ends the program through ErrMsg, a difference
// with "verify flash failed!". It sends no erase, program or page command.
void VerifyCmd(RunState& run);

}  // namespace km7
