#include "commands/write_cmd.hpp"

#include <strings.h>

#include <cstring>

#include "commands/flash_save.hpp"
#include "commands/flash_start.hpp"
#include "commands/progress.hpp"
#include "commands/read_back.hpp"
#include "drive/atapi.hpp"
#include "drive/discovery.hpp"
#include "driver/command_line.hpp"
#include "driver/err_msg.hpp"
#include "driver/globals.hpp"
#include "driver/screen.hpp"
#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "flash/erase.hpp"
#include "flash/operation_bounds.hpp"
#include "flash/program_unit.hpp"
#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_check.hpp"
#include "image/image_fault.hpp"
#include "image/read_file.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"

namespace km7 {

WORD _wDataSum = 0;

namespace {

// What one window or one pass came to.
enum eStep { STEP_DONE, STEP_MORE, STEP_RESTART };

// Chips that the erase always erases whole: erased before the first window only.
BYTE fgWholeChipErase() { return _rChipTraits[_bFlashId].fgWholeChip; }

DWORD dChipSize() { return _rManuInfo[_bFlashId].dSize; }

void CopyIdentity(BYTE* pbTarget, int iOffset, int iLength) {
    for (int bCnt = 0; bCnt < iLength; ++bCnt) {
        pbTarget[bCnt] = FileInquiry[iOffset + bCnt];
    }
}

// Vendor, product and revision of the image: taken after every load; the date only at the
// end of the file.
void CopyImageModel() {
    CopyIdentity(ivendor, kVendorOffset, kVendorLength);
    CopyIdentity(imodel, kProductOffset, kProductLength);
    CopyIdentity(irevision, kRevisionOffset, kRevisionLength);
}

// The comparison of the image's model with the drive's: NUL-terminated, ignoring case.
BYTE fgDriveModel(const BYTE* pbModel) {
    return strcasecmp(reinterpret_cast<const char*>(preimodel),
                      reinterpret_cast<const char*>(pbModel)) == 0
               ? 1
               : 0;
}

// Reset, TEST UNIT READY and the flash-mode entry command: the drive is back in flash mode
// before every window's erase; the vendor upgrade packet is not sent again.
void ReenterFlashMode() {
    AtapiSoftRst();
    iTestUnitReady();
    fgFlashEntryCmd();
}

// A failed erase or write unit: start the whole image again, or give up after ten restarts,
// or at once for a chip that did not finish an operation within its bound.
eStep Failed(BYTE bRtyCnt, int iErrCode) {
    if (bRtyCnt >= 10 || _fgChipStuck) {
        ErrMsg(iErrCode);
    }
    return STEP_RESTART;
}

struct PassState {
    BYTE at;        // 1 once the first window of a whole-chip-erase chip is done
    BYTE bRtyCnt;   // restarts so far
    BYTE bBankCnt;  // windows finished in this pass
    DWORD dAddr;    // flash address of the next write unit
};

// The image passed the check: a malformed window read again means the file changed under the
// update, which is a read failure of the checked image.
void ChangedImageFault(int iErrCode) { ErrMsg(iErrCode == ERR_FORMAT ? ERR_READ_INPUT : iErrCode); }

eStep WriteWindow(PassState& pass) {
    BYTE fgAgain = 0;
    switch (iReadFile()) {
        case -1:
        case -2:
            ErrMsg(ERR_READ_INPUT);
        case 2:
            fgAgain = 1;
            break;
        default:
            break;
    }
    // A window that differs from the checked one means the file changed under the update.
    if (!fgSameAsChecked(pass.bBankCnt, fgAgain)) {
        ErrMsg(ERR_READ_INPUT);
    }
    CopyImageModel();

    if (!fgDriveModel(imodel)) {
        AtapiSoftRst();
        iTestUnitReady();
        ErrMsg(ERR_FW_MODEL);
    }
    // A window past the end of the chip would alias onto its start and overwrite firmware
    // already written.
    if (_dStartAddr >= dChipSize()) {
        ErrMsg(ERR_FLASH_SIZE);
    }

    ReenterFlashMode();
    if (!(fgWholeChipErase() && pass.at == 1) && !fgEraseFlash()) {
        return Failed(pass.bRtyCnt, ERR_ERASE_FLASH);
    }

    DWORD dWrtCnt = 0;
    _wWIdx = 0;
    _bWBank = 0;
    ShowProgressStart();
    while (dWrtCnt < _dISize) {
        if (!fgSProgramFlash(pass.dAddr)) {
            return Failed(pass.bRtyCnt, ERR_WRITE_FLASH);
        }
        if (_eWrtMd == WRT_ATMEL) {
            _wWIdx = static_cast<WORD>(_wWIdx + _wWRITE_SEC_SIZE);
        }
        pass.dAddr += _wWRITE_SEC_SIZE;
        dWrtCnt += _wWRITE_SEC_SIZE;
        if (_wWIdx >= 0x8000) {
            _wWIdx = 0;
            _bWBank += 1;
        }
        WORD wRate = static_cast<WORD>((100u * (pass.dAddr - _dStartAddr)) /
                                       (_dISize * static_cast<DWORD>(_bFileCnt)));
        int p = 12 * pass.bBankCnt + wRate / 8;
        ShowProgressValue(p + 3);
        _wDataSum = static_cast<WORD>(_wDataSum + _wSecSum);
        ShowPanelStep(p);
    }
    ReleaseBanks();

    if (!fgAgain) {
        return STEP_DONE;
    }
    _dStartAddr += kWindowSize;
    if (fgWholeChipErase()) {
        pass.at = 1;
    }
    pass.bBankCnt += 1;
    return STEP_MORE;
}

// One pass over the whole image, from its first window.
eStep WriteImage(PassState& pass, DWORD dImageStart) {
    CloseImage();
    ReleaseBanks();
    _wDataSum = 0;
    _bFileCnt = 1;
    pass.bBankCnt = 0;
    _dStartAddr = dImageStart;

    for (BYTE bIdx = 0; bIdx < _bFileCnt; ++bIdx) {
        pass.dAddr = _dStartAddr + bIdx * kWindowSize;
        OpenImage(_ppcFName[bIdx]);

        eStep step;
        do {
            step = WriteWindow(pass);
            if (step == STEP_RESTART) {
                return STEP_RESTART;
            }
        } while (step == STEP_MORE);

        CopyImageModel();
        CopyIdentity(idate, kDateOffset, kDateLength);
        printxy1(26, 11, reinterpret_cast<const char*>(ivendor));
        printxy1(26, 12, reinterpret_cast<const char*>(imodel));
        printxy1(31, 15, reinterpret_cast<const char*>(irevision));
        printxy1(31, 16, reinterpret_cast<const char*>(idate));
        CloseImage();
    }
    return STEP_DONE;
}

// Every window of the checked image must fit the chip from the image's start address.
void CheckImageFits(DWORD dImageStart) {
    const DWORD dImageEnd = dImageStart + _bChkWindows * kWindowSize;
    if (_fgChkMore || dImageEnd > dChipSize() || dImageEnd < dImageStart) {
        ErrMsg(ERR_FLASH_SIZE);
    }
}

// Every window's identity, as the write will copy it after that window's load, must name the
// drive's model; the drive is reset and asked TEST UNIT READY before the exit, as for a
// mismatch found while writing.
void CheckImageModels() {
    for (BYTE bWindow = 0; bWindow < _bChkWindows; ++bWindow) {
        BYTE pbModel[sizeof imodel] = {};
        std::memcpy(pbModel, _ppbChkInquiry[bWindow] + kProductOffset, kProductLength);
        if (!fgDriveModel(pbModel)) {
            AtapiSoftRst();
            iTestUnitReady();
            ErrMsg(ERR_FW_MODEL);
        }
    }
}

}  // namespace

void WriteCmd() {
    PassState pass{};

    // The whole image is read, and the save's name checked, before the first port cycle: an
    // image that cannot be read or a save that cannot be made ends here, the drive untouched.
    CheckImage(_ppcFName[0]);
    if (_pcSaveFName != nullptr) {
        CheckSaveName(_pcSaveFName);
    }
    SetImageFaultHook(ChangedImageFault);
    StartFlashMode();
    // No row matched: a write unit of 0 bytes would never advance the window.
    if (_wWRITE_SEC_SIZE == 0) {
        ErrMsg(ERR_IDENTIFY);
    }
    if (dChipSize() <= _dStartAddr) {
        ErrMsg(ERR_FLASH_SIZE);
    }
    const DWORD dImageStart = _dStartAddr;
    CheckImageFits(dImageStart);
    CheckImageModels();

    // Every check is passed and nothing has been erased yet: whatever must still see the old
    // firmware belongs here. From here on the flash changes.
    if (_pcSaveFName != nullptr) {
        SaveFlash(_pcSaveFName, dChipSize());
    }

    while (WriteImage(pass, dImageStart) == STEP_RESTART) {
        pass.bRtyCnt += 1;
        fgFlashCmd(FLASH_CMD_READ);
    }
    ReadBackImage(dImageStart);

    printxy2(kPanelColumn, 14, kPanelBlank);
    ShowChecksumLine(_wDataSum);
    ShowOK();
    gotoxy(27, 20);
    cprintf(" >> FIRMWARE UPGRADE DONE ! <<");
    ReleaseCheckedImage();
}

}  // namespace km7
