#include "flash/flash_read.hpp"

#include "flash/flash_access.hpp"

namespace km7 {

BYTE fgFlashRead(DWORD dAddr, BYTE* pbData, WORD wLen) {
    SetHighAddress(dAddr);
    for (WORD wCnt = 0; wCnt < wLen; ++wCnt) {
        if (!fgFlashBRead(dAddr + wCnt)) {
            return 0;
        }
        pbData[wCnt] = _bRWData;
    }
    return 1;
}

}  // namespace km7
