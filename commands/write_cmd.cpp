#include "commands/write_cmd.hpp"

#include <optional>

#include "commands/chip_report.hpp"
#include "commands/flash_save.hpp"
#include "commands/flash_start.hpp"
#include "commands/image_fit.hpp"
#include "commands/journal.hpp"
#include "commands/progress.hpp"
#include "commands/read_back.hpp"
#include "commands/twin_chip.hpp"
#include "commands/unfinished_saves.hpp"
#include "commands/write_window.hpp"
#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "flash/drive_flash_bus.hpp"
#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_check.hpp"
#include "image/image_fault.hpp"
#include "image/kept_range.hpp"
#include "platform/exit.hpp"
#include "platform/files.hpp"
#include "platform/progress_lines.hpp"
#include "ui/command_line.hpp"
#include "ui/err_msg.hpp"
#include "ui/screen.hpp"

namespace km7 {

namespace {

// The image passed the check: a malformed window read again means the file changed under the
// update, which is a read failure of the checked image.
void ChangedImageFault(int iErrCode) { ErrMsg(iErrCode == ERR_FORMAT ? ERR_READ_INPUT : iErrCode); }

// One pass over the whole image, from its first window.
eStep WriteImage(RunState& run, PassState& pass, ChipState& chip, DWORD dImageStart) {
    CloseImage(run.image);
    ReleaseBanks(run.image);
    pass._wDataSum = 0;
    pass.bBankCnt = 0;
    pass._dStartAddr = dImageStart;
    pass.dAddr = pass._dStartAddr;
    OpenImage(run.image, run.request);

    eStep step;
    do {
        step = WriteWindow(run.link, run.progress, run.image, pass, chip, run.journal);
        if (step == STEP_RESTART) {
            return STEP_RESTART;
        }
    } while (step == STEP_MORE);

    CopyImageIdentity(run.image);
    printxy1(26, 11, reinterpret_cast<const char*>(run.image.ivendor));
    printxy1(26, 12, reinterpret_cast<const char*>(run.image.imodel));
    printxy1(31, 15, reinterpret_cast<const char*>(run.image.irevision));
    printxy1(31, 16, reinterpret_cast<const char*>(run.image.idate));
    CloseImage(run.image);
    return STEP_DONE;
}

}  // namespace

void WriteCmd(RunState& run) {
    DriveLink& link = run.link;
    PassState pass{};
    run.sayAfterFailure = SayChipStateAfterFailure;
    const CommandRequest& request = run.request;
    CheckLastUpdate(run.journal, request.fileName.c_str());

    SayUnfinishedSaves({request.fileName.c_str(), request.saveName.c_str()});
    // The whole image is read, and the save's name checked, before the first port cycle: an
    // image that cannot be read or a save that cannot be made ends here, the drive untouched.
    CheckImage(run.image, request);
    if (!request.saveName.empty()) {
        CheckSaveName(request.saveName.c_str());
    }
    run.image.faultHook = ChangedImageFault;
    ChipState chip = StartFlashMode(run);
    const DWORD dImageStart = kImageStartAddr;
    const DWORD dChipSize = CheckChipTakesImage(link, run.image, chip, dImageStart);
    JournalStartUpdate(run.journal, request, link, run.image, chip, dImageStart);

    // Every check is passed and nothing has been erased yet: whatever must still see the old
    // firmware belongs here. From here on the flash changes.
    if (!request.saveName.empty()) {
        BackupFlash(run, dChipSize);
    }

    DriveFlashBus bus(link._position);
    while (WriteImage(run, pass, chip, dImageStart) == STEP_RESTART) {
        pass.bRtyCnt += 1;
        ProgressLine("restart %d: the whole image again", pass.bRtyCnt);
        JournalStep(run.journal, "restart", "number", pass.bRtyCnt);
        fgFlashCmd(bus, FLASH_CMD_READ);
    }
    JournalStep(run.journal, "read-back");
    ReadBackImage(link._position, run.image, dImageStart, run.chipRecord);
    JournalStep(run.journal, "verified");

    printxy2(kPanelColumn, 14, kPanelBlank);
    ShowDone(pass._wDataSum, " >> FIRMWARE UPGRADE DONE ! <<");
    // The flash past the image's windows still holds what was there: said after the screen.
    const DWORD dImageEnd = dImageStart + dCheckedImageSize(run.image);
    if (const std::optional<FlashRange> kept = KeptRange(dImageEnd, dChipSize)) {
        AddExitNotice("km7: " + KeptRangeText(*kept) + ".\n");
    }
    ReleaseCheckedImage(run.image);
}

}  // namespace km7
