#include "commands/read_back.hpp"

#include "commands/progress.hpp"
#include "driver/err_msg.hpp"
#include "flash/chip_record.hpp"
#include "flash/flash_access.hpp"
#include "image/banks.hpp"
#include "image/image_check.hpp"

namespace km7 {

void ReadBackImage(DWORD dImageStart) {
    ShowVerifying();
    for (BYTE bWindow = 0; bWindow < _bChkWindows; ++bWindow) {
        const DWORD dWindowStart = dImageStart + bWindow * kWindowSize;
        // The single-byte read takes A19-A17 as the features register stands.
        SetHighAddress(dWindowStart);
        for (DWORD dOffset = 0; dOffset < kWindowSize; ++dOffset) {
            // A byte the drive does not deliver is as wrong as a byte that differs.
            BYTE bRWData = 0;
            if (!fgFlashBRead(dWindowStart + dOffset, &bRWData) ||
                bRWData != bCheckedByte(bWindow, dOffset)) {
                RecordReadBackEqual(dWindowStart, dOffset);
                RecordReadBackDiffers(dWindowStart + dOffset);
                ClearVerifying();
                ErrMsg(ERR_VERIFY_FLASH);
            }
        }
        RecordReadBackEqual(dWindowStart, kWindowSize);
    }
    ClearVerifying();
}

}  // namespace km7
