/*
 * Puts what the drive search found into sentences for the owner and hands each one to
 * SayAfterScreen. The caller supplies the position's name and the facts, and the functions here
 * only word them. Product strings pass through Quoted first, the rejected one and the accepted
 * ones alike, so the owner can compare them blank for blank.
 */
#include "drive/discovery_hints.hpp"

#include <string>

#include "drive/discovery.hpp"
#include "drive/guard_word.hpp"
#include "platform/after_screen.hpp"
#include "ui/command_line.hpp"
#include "ui/inquiry_layout.hpp"
#include "ui/rerun_command.hpp"

namespace km7 {
namespace {

// A product string in quotes, its trailing blanks kept (they count in the model check);
// a byte that is no printable character shows as '?'.
std::string Quoted(const BYTE* pbProduct) {
    std::string text = "\"";
    // Ends at kProductLength or at a zero byte, whichever comes first, so a product field without
    // a terminator is not read past its length.
    for (int i = 0; i < kProductLength && pbProduct[i] != '\0'; ++i) {
        text += pbProduct[i] >= 0x20 && pbProduct[i] < 0x7F ? static_cast<char>(pbProduct[i]) : '?';
    }
    return text + "\"";
}

}  // namespace

void SayFoundInFlashMode(const char* pcPosition, BYTE bMode, BYTE fgHexRequest) {
    Rerun rerun = ThisRun(fgHexRequest);
    // The position is replaced in this local object alone, so the command shown names the drive
    // found, whatever position this run was given.
    rerun.bMode = bMode;
    SayAfterScreen(
        "the device at %s gave no INQUIRY answer and reads the flash-mode status 70: it is the "
        "drive, left in flash mode by an earlier run that was cut short, and the search does "
        "not take a drive in flash mode.",
        pcPosition);
    SayAfterScreen("name its position, and km7 takes it out of flash mode and %s: %s",
                   _fgReadCmd     ? "saves its chip"
                   : _fgVerifyCmd ? "compares its chip with the image"
                                  : "updates it from the start",
                   RerunCommand(rerun).c_str());
}

void SayOtherModel(const char* pcPosition, const BYTE* pbProduct) {
    SayAfterScreen("the drive at %s reports the product %s, which km7 does not update.", pcPosition,
                   Quoted(pbProduct).c_str());
}

void SayAcceptedModels() {
    std::string accepted;
    // With three products this gives "A", "B" or "C": nothing before the first, " or " before the
    // last.
    for (int i = 0; i < kAcceptedModels; ++i) {
        accepted += (i == 0                     ? ""
                     : i + 1 == kAcceptedModels ? " or "
                                                : ", ") +
                    Quoted(_ppbAcceptedModels[i]);
    }
    SayAfterScreen(
        "this program updates only drives that report %s (letter case aside, the blanks "
        "included); connect one of those.",
        accepted.c_str());
}

// The text promises that nothing was erased or written, so call this only before the first erase.
void SayUpgradeRefused(const char* pcPosition, WORD wGuard) {
    SayAfterScreen(
        "the drive at %s did not enter flash mode after the upgrade packet: it refused the "
        "packet, and nothing was erased or written.",
        pcPosition);
    SayAfterScreen(
        "the packet carried the guard word %04X (%s), which may not be this drive's: set %s to "
        "the guard word of this drive's firmware (see docs/hardware.md) and run km7 again.",
        wGuard, kGuardSetting, kGuardSetting);
}

}  // namespace km7
