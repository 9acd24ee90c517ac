// One image window of the write command: load and check it, erase the flash under it, program
// it unit by unit while the percentage and the panel grow.
#pragma once

#include "commands/journal.hpp"
#include "commands/progress.hpp"
#include "drive/drive_link.hpp"
#include "flash/chip_state.hpp"
#include "image/image_state.hpp"
#include "platform/types.hpp"

namespace km7 {

// What one window or one pass came to.
enum eStep { STEP_DONE, STEP_MORE, STEP_RESTART };

struct PassState {
    BYTE at;            // 1 once the first window of a whole-chip-erase chip is done
    BYTE bRtyCnt;       // restarts so far
    BYTE bBankCnt;      // windows finished in this pass
    DWORD _dStartAddr;  // flash address of the current 64 KB image window
    DWORD dAddr;        // flash address of the next write unit
    WORD _wDataSum;     // 16-bit sum of the image bytes programmed in this pass, shown at the end
};

// The next window of the open image: STEP_MORE when another follows, STEP_DONE after the
// last, STEP_RESTART after a failed erase or write unit that leaves restarts to make.
eStep WriteWindow(DriveLink& link, Progress& progress, ImageState& image, PassState& pass,
                  ChipState& chip, Journal& journal);

// Vendor, product and revision of the image from the identity block last found: after every
// load, and with the date at the end of the file.
void CopyImageModel(ImageState& image);
void CopyImageIdentity(ImageState& image);
// The comparison of an image's product with the drive's: NUL-terminated, ignoring case.
BYTE fgDriveModel(const DriveLink& link, const BYTE* pbModel);

}  // namespace km7
