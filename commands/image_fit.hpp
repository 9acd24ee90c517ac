// What the update makes sure of once the chip is identified and before anything is erased:
// the chip was found in the table, every window of the checked image fits it from the start
// address, and every window's identity names the drive's model. A verify makes the same checks,
// so that it compares the chip with the image the update would take.
#pragma once

#include "drive/drive_link.hpp"
#include "flash/chip_state.hpp"
#include "image/image_state.hpp"
#include "platform/types.hpp"

namespace km7 {

// Returns the chip's size; a failed check ends the program through the error exit: "fail to
// identify the flash type!", "flash size is smaller then the selected address!" or, after a
// drive reset and a TEST UNIT READY, "unsuitable F/W model".
DWORD CheckChipTakesImage(DriveLink& link, const ImageState& image, const ChipState& chip,
                          DWORD dImageStart);

}  // namespace km7
