#include "commands/verify_cmd.hpp"

#include <optional>

#include "commands/chip_report.hpp"
#include "commands/flash_start.hpp"
#include "commands/image_fit.hpp"
#include "commands/journal.hpp"
#include "commands/progress.hpp"
#include "commands/read_back.hpp"
#include "image/banks.hpp"
#include "image/image_check.hpp"
#include "image/kept_range.hpp"
#include "platform/after_screen.hpp"
#include "ui/err_msg.hpp"
#include "ui/screen.hpp"

namespace km7 {
void VerifyCmd(RunState& run) {
    DriveLink& link = run.link;
    // A verify writes nothing, but after a failure the owner is told so all the same, and a
    // verify after a power cut is told of the update the journal shows unfinished.
    run.sayAfterFailure = SayChipStateAfterFailure;
    CheckLastUpdate(run.journal, run.request.fileName.c_str());
    // As for the update: an image that cannot be read ends here, the drive untouched.
    CheckImage(run.image, run.request);
    const ChipState chip = StartFlashMode(run);
    const DWORD dImageStart = kImageStartAddr;
    const DWORD dChipSize = CheckChipTakesImage(link, run.image, chip, dImageStart);

    const FlashComparison found =
        CompareFlashWithImage(link._position, run.image, dImageStart, READBACK_WHOLE_IMAGE);
    if (!found.Holds()) {
        FlashDiffers(found, READBACK_WHOLE_IMAGE);
    }

    printxy2(kPanelColumn, 14, kPanelBlank);
    ShowDone(wCheckedImageSum(run.image), " >> FIRMWARE VERIFY DONE ! <<");
    const DWORD dImageEnd = dImageStart + dCheckedImageSize(run.image);
    if (const std::optional<FlashRange> rest = KeptRange(dImageEnd, dChipSize)) {
        SayAfterScreen(
            "flash 0x%05lX-0x%05lX was not compared: the image's windows are 0x%05lX-0x%05lX.",
            static_cast<unsigned long>(rest->dFirst), static_cast<unsigned long>(rest->dLast),
            static_cast<unsigned long>(dImageStart), static_cast<unsigned long>(dImageEnd - 1));
    }
    ReleaseCheckedImage(run.image);
}

}  // namespace km7
