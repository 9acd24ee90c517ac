#include "flash/flash_read.hpp"

#include "flash/flash_access.hpp"

namespace km7 {

BYTE fgFlashRead(DWORD dAddr, BYTE* pbData, WORD wLen) {
    SetHighAddress(dAddr);
    for (WORD wCnt = 0; wCnt < wLen; ++wCnt) {
        if (!fgFlashBRead(dAddr + wCnt, &pbData[wCnt])) {
            return 0;
        }
    }
    return 1;
}

}  // namespace km7
