/*
 * Sends A19-A17 once, then reads byte by byte; a failure leaves the bytes already read in pbData.
 */
#include "flash/flash_read.hpp"

#include "flash/flash_access.hpp"

namespace km7 {

BYTE fgFlashRead(const DrivePosition& position, DWORD dAddr, BYTE* pbData, WORD wLen) {
    SetHighAddress(position.channel, dAddr);
    for (WORD wCnt = 0; wCnt < wLen; ++wCnt) {
        if (!fgFlashBRead(position, dAddr + wCnt, &pbData[wCnt])) {
            return 0;
        }
    }
    return 1;
}

}  // namespace km7
