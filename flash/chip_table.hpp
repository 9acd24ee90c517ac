// The built-in table of supported flash chips and the chip state identification fixes.
#pragma once

#include "platform/types.hpp"

namespace km7 {

enum eWriteMethod : WORD {
    WRT_ATMEL = 0,  // page write: a whole page loaded after one unlock command; no erase
    WRT_JEDEC = 1,  // byte program after sector or chip erase
};

struct strucManuInfo {
    BYTE bManuId;
    BYTE bDevId;
    eWriteMethod eWrt;
    DWORD dSize;
    DWORD dSecSize;  // WRT_JEDEC: erase sector size; WRT_ATMEL: page size
    char pcFlashStr[40];
};

inline constexpr int kChipRows = 66;         // rows 0-65 name chips
inline constexpr BYTE kUnknownChipRow = 66;  // the end row: no match
extern const strucManuInfo _rManuInfo[kChipRows + 1];

extern BYTE _bFlashId;
extern eWriteMethod _eWrtMd;
extern WORD _wWRITE_SEC_SIZE;  // write-unit size: 128, or the page size of a page-write chip

void ResetFlashState();

}  // namespace km7
