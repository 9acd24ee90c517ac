#include "commands/write_window.hpp"

#include <strings.h>

#include "commands/journal.hpp"
#include "commands/progress.hpp"
#include "commands/write_cmd.hpp"
#include "drive/atapi.hpp"
#include "drive/discovery.hpp"
#include "flash/chip_table.hpp"
#include "flash/drive_flash_bus.hpp"
#include "flash/erase.hpp"
#include "flash/operation_bounds.hpp"
#include "flash/program_unit.hpp"
#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_check.hpp"
#include "image/read_file.hpp"
#include "platform/progress_lines.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

namespace {

constexpr BYTE kRestarts = 10;

void CopyIdentity(const ImageState& image, BYTE* pbTarget, int iOffset, int iLength) {
    for (int bCnt = 0; bCnt < iLength; ++bCnt) {
        pbTarget[bCnt] = image.FileInquiry[iOffset + bCnt];
    }
}

// A failed erase or write unit: start the whole image again, or give up after ten restarts,
// or at once for a chip that did not finish an operation within its bound.
eStep Failed(BYTE bRtyCnt, const ChipState& chip, int iErrCode) {
    if (bRtyCnt >= kRestarts || chip._fgChipStuck) {
        ErrMsg(iErrCode);
    }
    return STEP_RESTART;
}

// Loads the window and checks it; 1 when another window follows. The image passed the check
// before the drive was touched: a window that cannot be read or differs from the checked one
// means the file changed under the update.
BYTE fgLoadCheckedWindow(DriveLink& link, ImageState& image, const PassState& pass,
                         const ChipState& chip) {
    const eReadResult eResult = iReadFile(image);
    if (eResult == READ_BAD_RECORD || eResult == READ_FAILED) {
        ErrMsg(ERR_READ_INPUT);
    }
    const BYTE fgAgain = eResult == READ_MORE ? 1 : 0;
    if (!fgSameAsChecked(image, pass.bBankCnt, fgAgain)) {
        ErrMsg(ERR_READ_INPUT);
    }
    CopyImageModel(image);
    if (!fgDriveModel(link, image.imodel)) {
        AtapiSoftRst(link);
        iTestUnitReady(link);
        ErrMsg(ERR_FW_MODEL);
    }
    // A window past the end of the chip would alias onto its start and overwrite firmware
    // already written.
    if (pass._dStartAddr >= chip.Row().dSize) {
        ErrMsg(ERR_FLASH_SIZE);
    }
    return fgAgain;
}

// Reset, TEST UNIT READY and the flash-mode entry command: the drive is back in flash mode
// before every window's erase; the vendor upgrade packet is not sent again.
void ReenterFlashMode(DriveLink& link) {
    AtapiSoftRst(link);
    iTestUnitReady(link);
    fgFlashEntryCmd(link);
}

// A chip that the erase always erases whole is erased before the first window only.
BYTE fgEraseWindow(const ImageState& image, const PassState& pass, FlashBus& bus, ChipState& chip,
                   Journal& journal) {
    if (chip.Row().traits.fgWholeChip && pass.at == 1) {
        return 1;
    }
    ProgressLine("window %d of %d: erasing", pass.bBankCnt + 1, image._bChkWindows);
    const BYTE fgDone = fgEraseFlash(bus, chip, pass._dStartAddr);
    JournalStep(journal, fgDone ? "erased" : "erase-failed", "window", pass.bBankCnt + 1);
    return fgDone;
}

// Every programmed unit has moved cursor._wWIdx past itself; past the end of a bank the next unit
// starts the next bank.
void NextUnitBank(BankCursor& cursor) {
    if (cursor._wWIdx >= kBankSize) {
        cursor._wWIdx = 0;
        cursor._bWBank += 1;
    }
}

// 12 points per finished window, the share of this one in eighths of 100, and 3 for all.
void ShowProgress(Progress& progress, const ImageState& image, const PassState& pass) {
    const WORD wRate = static_cast<WORD>((100u * (pass.dAddr - pass._dStartAddr)) /
                                         (image._dISize * static_cast<DWORD>(_bFileCnt)));
    const int p = 12 * pass.bBankCnt + wRate / 8;
    ShowProgressValue(progress, p + 3);
    ShowPanelStep(p);
}

// The loaded window, unit by unit from pass.dAddr on; 0 when a unit failed.
BYTE fgProgramWindow(Progress& progress, ImageState& image, PassState& pass, FlashBus& bus,
                     ChipState& chip) {
    image.cursor = BankCursor{};
    ShowProgressStart();
    ProgressLine("window %d of %d: writing", pass.bBankCnt + 1, image._bChkWindows);
    for (DWORD dWrtCnt = 0; dWrtCnt < image._dISize; dWrtCnt += chip._wWRITE_SEC_SIZE) {
        if (!fgSProgramFlash(bus, chip, image, pass.dAddr)) {
            return 0;
        }
        pass.dAddr += chip._wWRITE_SEC_SIZE;
        NextUnitBank(image.cursor);
        pass._wDataSum = static_cast<WORD>(pass._wDataSum + chip._wSecSum);
        ShowProgress(progress, image, pass);
    }
    return 1;
}

// The next window of the same file follows on; pass.dAddr already stands at its start.
void NextWindow(PassState& pass, const ChipState& chip) {
    pass._dStartAddr += kWindowSize;
    if (chip.Row().traits.fgWholeChip) {
        pass.at = 1;
    }
    pass.bBankCnt += 1;
}

}  // namespace

void CopyImageModel(ImageState& image) {
    CopyIdentity(image, image.ivendor, kVendorOffset, kVendorLength);
    CopyIdentity(image, image.imodel, kProductOffset, kProductLength);
    CopyIdentity(image, image.irevision, kRevisionOffset, kRevisionLength);
}

void CopyImageIdentity(ImageState& image) {
    CopyImageModel(image);
    CopyIdentity(image, image.idate, kDateOffset, kDateLength);
}

BYTE fgDriveModel(const DriveLink& link, const BYTE* pbModel) {
    return strcasecmp(reinterpret_cast<const char*>(link.preimodel),
                      reinterpret_cast<const char*>(pbModel)) == 0
               ? 1
               : 0;
}

eStep WriteWindow(DriveLink& link, Progress& progress, ImageState& image, PassState& pass,
                  ChipState& chip, Journal& journal) {
    const BYTE fgAgain = fgLoadCheckedWindow(link, image, pass, chip);
    ReenterFlashMode(link);
    DriveFlashBus bus(link._position);
    if (!fgEraseWindow(image, pass, bus, chip, journal)) {
        return Failed(pass.bRtyCnt, chip, ERR_ERASE_FLASH);
    }
    if (!fgProgramWindow(progress, image, pass, bus, chip)) {
        JournalStep(journal, "write-failed", "window", pass.bBankCnt + 1);
        return Failed(pass.bRtyCnt, chip, ERR_WRITE_FLASH);
    }
    JournalStep(journal, "written", "window", pass.bBankCnt + 1);
    ReleaseBanks(image);
    if (!fgAgain) {
        return STEP_DONE;
    }
    NextWindow(pass, chip);
    return STEP_MORE;
}

}  // namespace km7
