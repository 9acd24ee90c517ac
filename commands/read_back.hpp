// The read-back: every byte of every window's flash range, compared with the image as the
// check read it (0xFF where the image supplies nothing). The update reads back after its last
// window; a verify reads back and nothing else.
#pragma once

#include "flash/chip_record.hpp"
#include "image/image_state.hpp"
#include "platform/ide_channel.hpp"
#include "platform/types.hpp"

namespace km7 {

// What the flash came to against the image.
struct FlashComparison {
    DWORD dDiffering = 0;       // bytes that differ from the image
    DWORD dFirstDiffering = 0;  // the address of the first of them
    BYTE bFlashByte = 0;        // what the chip holds there
    BYTE bImageByte = 0;        // and what the image has there
    BYTE fgDriveStopped = 0;    // 1: the drive stopped answering; nothing from dStoppedAt on read
    DWORD dStoppedAt = 0;

    bool Holds() const { return dDiffering == 0 && !fgDriveStopped; }
};

enum eReadBackEnd {
    READBACK_FIRST_DIFFERENCE,  // the update: the first byte that differs ends it
    READBACK_WHOLE_IMAGE,       // a verify: every byte, to count those that differ
};

// Reads the image's windows from dImageStart on, with the verifying line under the panel.
FlashComparison CompareFlashWithImage(const DrivePosition& position, const ImageState& image,
                                      DWORD dImageStart, eReadBackEnd eEnd);

// Says on standard error, after the screen, what the comparison found: the first byte that
// differs (and, from a whole read, how many do), or where the drive stopped answering; then
// ends with "verify flash failed!".
[[noreturn]] void FlashDiffers(const FlashComparison& found, eReadBackEnd eEnd);

// Returns when the flash holds the image; otherwise ends with "verify flash failed!".
void ReadBackImage(const DrivePosition& position, const ImageState& image, DWORD dImageStart,
                   ChipRecord& record);

}  // namespace km7
