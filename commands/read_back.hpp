// The read-back after the last window: every byte of every window's flash range, compared
// with the image as the check read it (0xFF where the image supplies nothing).
#pragma once

#include "platform/ide_channel.hpp"
#include "platform/types.hpp"

namespace km7 {

// Returns when the flash holds the image; otherwise ends with "verify flash failed!".
void ReadBackImage(const DrivePosition& position, DWORD dImageStart);

}  // namespace km7
