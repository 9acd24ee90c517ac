#include "commands/read_back.hpp"

#include "commands/progress.hpp"
#include "flash/flash_access.hpp"
#include "image/banks.hpp"
#include "image/image_check.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

void ReadBackImage(const DrivePosition& position, DWORD dImageStart) {
    ShowVerifying();
    for (BYTE bWindow = 0; bWindow < _bChkWindows; ++bWindow) {
        const DWORD dWindowStart = dImageStart + bWindow * kWindowSize;
        // The single-byte read takes A19-A17 as the features register stands.
        SetHighAddress(position.channel, dWindowStart);
        for (DWORD dOffset = 0; dOffset < kWindowSize; ++dOffset) {
            // A byte the drive does not deliver is as wrong as a byte that differs.
            BYTE bRWData = 0;
            if (!fgFlashBRead(position, dWindowStart + dOffset, &bRWData) ||
                bRWData != bCheckedByte(bWindow, dOffset)) {
                ClearVerifying();
                ErrMsg(ERR_VERIFY_FLASH);
            }
        }
    }
    ClearVerifying();
}

}  // namespace km7
