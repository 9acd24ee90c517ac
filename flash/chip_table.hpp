// The built-in table of supported flash chips with the traits of each, and the chip state that
// identification fixes (defined in flash_state.cpp).
#pragma once

#include "flash/chip_commands.hpp"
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

// What a byte-programmed chip needs around its program step.
enum eByteQuirk : BYTE {
    BYTE_PLAIN = 0,
    BYTE_STATUS_READ = 1,  // one status read between the address and the data byte
    BYTE_EXTRA_POLL = 2,   // a second poll before the toggle wait
};

inline constexpr int kChipRows = 66;                // rows 0-65 name chips
inline constexpr BYTE kUnknownChipRow = kChipRows;  // the end row: no match

// How erase, programming and identification treat the chip of the row with the same index.
struct strucChipTraits {
    BYTE bSectorEraseCmd;  // the last byte of the sector erase command
    BYTE fgWholeChip;      // always erased whole, whatever the image's size: once per pass
    eByteQuirk eQuirk;
    BYTE fgConfirmIds;  // taken only when the chip also answers 0x7F at 4, 8 and 12 in ID mode
    // The earlier row that answers the same IDs and is therefore identified in this row's
    // place; kUnknownChipRow for a row whose IDs are its own.
    BYTE bSameIdsAs;
};

extern const strucManuInfo _rManuInfo[kChipRows + 1];
extern const strucChipTraits _rChipTraits[kChipRows + 1];

extern BYTE _bFlashId;
extern eWriteMethod _eWrtMd;
extern WORD _wWRITE_SEC_SIZE;  // write-unit size: 128, or the page size of a page-write chip

void ResetFlashState();

}  // namespace km7
