#include "commands/write_cmd.hpp"

#include <cstring>
#include <optional>

#include "commands/flash_save.hpp"
#include "commands/flash_start.hpp"
#include "commands/progress.hpp"
#include "commands/read_back.hpp"
#include "commands/write_window.hpp"
#include "drive/atapi.hpp"
#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "flash/drive_flash_bus.hpp"
#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_check.hpp"
#include "image/image_fault.hpp"
#include "image/kept_range.hpp"
#include "platform/console.hpp"
#include "platform/exit.hpp"
#include "platform/files.hpp"
#include "platform/progress_lines.hpp"
#include "ui/command_line.hpp"
#include "ui/err_msg.hpp"
#include "ui/globals.hpp"
#include "ui/screen.hpp"

namespace km7 {

namespace {

// Every image is written from the chip's first byte on.
constexpr DWORD kImageStartAddr = 0;

// The image passed the check: a malformed window read again means the file changed under the
// update, which is a read failure of the checked image.
void ChangedImageFault(int iErrCode) { ErrMsg(iErrCode == ERR_FORMAT ? ERR_READ_INPUT : iErrCode); }

// One pass over the whole image, from its first window.
eStep WriteImage(RunState& run, PassState& pass, ChipState& chip, DWORD dImageStart) {
    CloseImage();
    ReleaseBanks();
    pass._wDataSum = 0;
    pass.bBankCnt = 0;
    pass._dStartAddr = dImageStart;
    pass.dAddr = pass._dStartAddr;
    OpenImage(_pcFName);

    eStep step;
    do {
        step = WriteWindow(run.link, run.progress, pass, chip);
        if (step == STEP_RESTART) {
            return STEP_RESTART;
        }
    } while (step == STEP_MORE);

    CopyImageIdentity();
    printxy1(26, 11, reinterpret_cast<const char*>(ivendor));
    printxy1(26, 12, reinterpret_cast<const char*>(imodel));
    printxy1(31, 15, reinterpret_cast<const char*>(irevision));
    printxy1(31, 16, reinterpret_cast<const char*>(idate));
    CloseImage();
    return STEP_DONE;
}

// Every window of the checked image must fit the chip from the image's start address.
void CheckImageFits(DWORD dImageStart, DWORD dChipSize) {
    const DWORD dImageEnd = dImageStart + _bChkWindows * kWindowSize;
    if (_fgChkMore || dImageEnd > dChipSize || dImageEnd < dImageStart) {
        ErrMsg(ERR_FLASH_SIZE);
    }
}

// Every window's identity, as the write will copy it after that window's load, must name the
// drive's model; the drive is reset and asked TEST UNIT READY before the exit, as for a
// mismatch found while writing.
void CheckImageModels(DriveLink& link) {
    for (BYTE bWindow = 0; bWindow < _bChkWindows; ++bWindow) {
        BYTE pbModel[sizeof imodel] = {};
        std::memcpy(pbModel, _ppbChkInquiry[bWindow] + kProductOffset, kProductLength);
        if (!fgDriveModel(link, pbModel)) {
            AtapiSoftRst(link);
            iTestUnitReady(link);
            ErrMsg(ERR_FW_MODEL);
        }
    }
}

}  // namespace

void WriteCmd(RunState& run) {
    DriveLink& link = run.link;
    PassState pass{};

    // The whole image is read, and the save's name checked, before the first port cycle: an
    // image that cannot be read or a save that cannot be made ends here, the drive untouched.
    CheckImage(_pcFName);
    if (_pcSaveFName != nullptr) {
        CheckSaveName(_pcSaveFName);
    }
    SetImageFaultHook(ChangedImageFault);
    ChipState chip = StartFlashMode(link);
    const DWORD dChipSize = chip.Row().dSize;
    // No row matched: a write unit of 0 bytes would never advance the window.
    if (chip._wWRITE_SEC_SIZE == 0) {
        ErrMsg(ERR_IDENTIFY);
    }
    const DWORD dImageStart = kImageStartAddr;
    if (dChipSize <= dImageStart) {
        ErrMsg(ERR_FLASH_SIZE);
    }
    CheckImageFits(dImageStart, dChipSize);
    CheckImageModels(link);

    // Every check is passed and nothing has been erased yet: whatever must still see the old
    // firmware belongs here. From here on the flash changes.
    if (_pcSaveFName != nullptr) {
        BackupFlash(link._position, run.progress, _pcSaveFName, dChipSize);
    }

    DriveFlashBus bus(link._position);
    while (WriteImage(run, pass, chip, dImageStart) == STEP_RESTART) {
        pass.bRtyCnt += 1;
        ProgressLine("restart %d: the whole image again", pass.bRtyCnt);
        fgFlashCmd(bus, FLASH_CMD_READ);
    }
    ReadBackImage(link._position, dImageStart);

    printxy2(kPanelColumn, 14, kPanelBlank);
    ShowChecksumLine(pass._wDataSum);
    ShowOK();
    gotoxy(27, 20);
    cprintf(" >> FIRMWARE UPGRADE DONE ! <<");
    // The flash past the image's windows still holds what was there: said after the screen.
    const DWORD dImageEnd = dImageStart + _bChkWindows * kWindowSize;
    if (const std::optional<FlashRange> kept = KeptRange(dImageEnd, dChipSize)) {
        AddExitNotice("km7: " + KeptRangeText(*kept) + ".\n");
    }
    ReleaseCheckedImage();
}

}  // namespace km7
