/*
 * Reads the flash back through the drive one byte at a time and holds it against the image.
 * CompareFlashWithImage goes through the windows in order and gathers the result in one
 * FlashComparison, which fgCompareWindow fills and may end early. ReadBackImage is the update's
 * way in: it notes in the chip record how far flash and image agree, then returns or hands the
 * result to FlashDiffers, which reports it and ends the program.
 */
#include "commands/read_back.hpp"

#include "commands/progress.hpp"
#include "flash/chip_record.hpp"
#include "flash/flash_access.hpp"
#include "image/banks.hpp"
#include "image/image_check.hpp"
#include "platform/after_screen.hpp"
#include "ui/err_msg.hpp"

namespace km7 {
namespace {

// The messages print addresses with %lX, which needs an unsigned long whatever type DWORD is.
unsigned long Address(DWORD dAddr) { return static_cast<unsigned long>(dAddr); }

// One window against the image; 0 once the comparison has come to its end.
BYTE fgCompareWindow(const DrivePosition& position, const ImageState& image, DWORD dImageStart,
                     BYTE bWindow, eReadBackEnd eEnd, FlashComparison& found) {
    const DWORD dWindowStart = dImageStart + bWindow * kWindowSize;
    // The single-byte read takes A19-A17 as the features register stands.
    SetHighAddress(position.channel, dWindowStart);
    for (DWORD dOffset = 0; dOffset < kWindowSize; ++dOffset) {
        const DWORD dAddr = dWindowStart + dOffset;
        BYTE bRWData = 0;
        // A failed read ends the whole comparison, not just this window. Differences counted
        // before it stay in the result and are reported as well.
        if (!fgFlashBRead(position, dAddr, &bRWData)) {
            found.fgDriveStopped = 1;
            found.dStoppedAt = dAddr;
            return 0;
        }
        const BYTE bImage = bCheckedByte(image, bWindow, dOffset);
        if (bRWData == bImage) {
            continue;
        }
        // The last byte of a drive that stops answering means nothing: a byte that differs is
        // read once more, and a drive that cannot deliver it again has stopped.
        BYTE bAgain = 0;
        // Only the success of this second read counts. bAgain is not compared, so the byte is
        // counted as differing, and reported, with the value of the first read.
        if (!fgFlashBRead(position, dAddr, &bAgain)) {
            found.fgDriveStopped = 1;
            found.dStoppedAt = dAddr;
            return 0;
        }
        // The address and the two bytes are kept for the first difference alone; later ones only
        // raise the count.
        if (found.dDiffering == 0) {
            found.dFirstDiffering = dAddr;
            found.bFlashByte = bRWData;
            found.bImageByte = bImage;
        }
        found.dDiffering += 1;
        // The count is raised before this return, so Holds() is already false when the comparison
        // stops here.
        if (eEnd == READBACK_FIRST_DIFFERENCE) {
            return 0;
        }
    }
    return 1;
}

}  // namespace

FlashComparison CompareFlashWithImage(const DrivePosition& position, const ImageState& image,
                                      DWORD dImageStart, eReadBackEnd eEnd) {
    FlashComparison found;
    ShowVerifying();
    // The windows go in rising order, so the first difference noted is also the one at the lowest
    // address. With no windows to check, nothing is read and the result holds.
    for (BYTE bWindow = 0; bWindow < image._bChkWindows; ++bWindow) {
        if (!fgCompareWindow(position, image, dImageStart, bWindow, eEnd, found)) {
            break;
        }
    }
    // Reached after an early stop too, so the verifying line is gone before a failure is reported.
    ClearVerifying();
    return found;
}

// Call this only when Holds() is false. Both causes can apply after a whole read: with 3 differing
// bytes and then a stop, the stop is told first and the count follows with "before that address".
void FlashDiffers(const FlashComparison& found, eReadBackEnd eEnd) {
    if (found.fgDriveStopped) {
        SayAfterScreen(
            "the drive stopped answering during the read-back, at flash address 0x%05lX: a "
            "fault of the drive or its connection, not a byte that differs; the flash from "
            "there on was not compared with the image.",
            Address(found.dStoppedAt));
    }
    // The drive stopped before a difference was found, so there is no first address or byte pair
    // to print. ErrMsg does not return.
    if (found.dDiffering == 0) {
        ErrMsg(ERR_VERIFY_FLASH);
    }
    if (eEnd == READBACK_FIRST_DIFFERENCE) {
        SayAfterScreen(
            "the read-back found flash address 0x%05lX holding %02X where the image has %02X: "
            "the chip does not hold what was written.",
            Address(found.dFirstDiffering), found.bFlashByte, found.bImageByte);
    } else {
        SayAfterScreen(
            "%lu %s from the image%s, the first at flash address 0x%05lX, which holds %02X "
            "where the image has %02X.",
            static_cast<unsigned long>(found.dDiffering),
            found.dDiffering == 1 ? "byte of the flash differs" : "bytes of the flash differ",
            found.fgDriveStopped ? " before that address" : "", Address(found.dFirstDiffering),
            found.bFlashByte, found.bImageByte);
    }
    ErrMsg(ERR_VERIFY_FLASH);
}

void ReadBackImage(const DrivePosition& position, const ImageState& image, DWORD dImageStart,
                   ChipRecord& record) {
    const FlashComparison found =
        CompareFlashWithImage(position, image, dImageStart, READBACK_FIRST_DIFFERENCE);
    if (found.Holds()) {
        record.RecordReadBackEqual(dImageStart, dCheckedImageSize(image));
        return;
    }
    // The read-back stops at its first difference: what came before it is the image.
    const DWORD dStop = found.fgDriveStopped ? found.dStoppedAt : found.dFirstDiffering;
    // With dImageStart 0x10000 and a stop at 0x10234, the 0x234 bytes from 0x10000 are recorded as
    // equal. A stop at the very first byte records a length of 0. The record must be complete
    // before FlashDiffers, which does not come back.
    record.RecordReadBackEqual(dImageStart, dStop - dImageStart);
    record.RecordReadBackDiffers(dStop);
    FlashDiffers(found, READBACK_FIRST_DIFFERENCE);
}

}  // namespace km7
