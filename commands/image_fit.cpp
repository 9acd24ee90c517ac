#include "commands/image_fit.hpp"

#include <cstring>

#include "commands/twin_chip.hpp"
#include "commands/write_window.hpp"
#include "drive/atapi.hpp"
#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_check.hpp"
#include "ui/err_msg.hpp"

namespace km7 {
namespace {

// Every window of the checked image must fit the chip from the image's start address.
void CheckImageFits(const ImageState& image, DWORD dImageStart, DWORD dChipSize) {
    const DWORD dImageEnd = dImageStart + dCheckedImageSize(image);
    if (image._fgChkMore || dImageEnd > dChipSize || dImageEnd < dImageStart) {
        ErrMsg(ERR_FLASH_SIZE);
    }
}

// Every window's identity, as the write will copy it after that window's load, must name the
// drive's model; the drive is reset and asked TEST UNIT READY before the exit, as for a
// mismatch found while writing.
void CheckImageModels(DriveLink& link, const ImageState& image) {
    for (BYTE bWindow = 0; bWindow < image._bChkWindows; ++bWindow) {
        BYTE pbModel[sizeof ImageState::imodel] = {};
        std::memcpy(pbModel, image._ppbChkInquiry[bWindow] + kProductOffset, kProductLength);
        if (!fgDriveModel(link, pbModel)) {
            AtapiSoftRst(link);
            iTestUnitReady(link);
            ErrMsg(ERR_FW_MODEL);
        }
    }
}

}  // namespace

DWORD CheckChipTakesImage(DriveLink& link, const ImageState& image, const ChipState& chip,
                          DWORD dImageStart) {
    const DWORD dChipSize = chip.Row().dSize;
    // No row matched: a write unit of 0 bytes would never advance the window.
    if (chip._wWRITE_SEC_SIZE == 0) {
        ErrMsg(ERR_IDENTIFY);
    }
    RefuseImagePastTwinRow(chip, dImageStart + dCheckedImageSize(image));
    if (dChipSize <= dImageStart) {
        ErrMsg(ERR_FLASH_SIZE);
    }
    CheckImageFits(image, dImageStart, dChipSize);
    CheckImageModels(link, image);
    return dChipSize;
}

}  // namespace km7
