#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "flash/flash_access.hpp"

namespace km7 {

namespace {

// Manufacturer code of a maker beyond the first JEDEC bank; a chip that answers it at both
// ID addresses gives its real IDs at 0x100 and 0x101.
constexpr BYTE kContinuationId = 0x7F;

// Manufacturer ID at wAddr, device ID at wAddr + 1 (ID mode).
BYTE fgReadIds(WORD wAddr, BYTE* pbManuId, BYTE* pbDevId) {
    if (!fgFlashBRead(wAddr)) {
        return 0;
    }
    *pbManuId = _bRWData;
    if (!fgFlashBRead(wAddr + 1)) {
        return 0;
    }
    *pbDevId = _bRWData;
    return 1;
}

BYTE bMatchingRow(BYTE bManuId, BYTE bDevId) {
    for (BYTE bRow = 0; bRow < kChipRows; ++bRow) {
        if (_rManuInfo[bRow].bManuId == bManuId && _rManuInfo[bRow].bDevId == bDevId) {
            return bRow;
        }
    }
    return kUnknownChipRow;
}

}  // namespace

BYTE fgIdentifyFlash() {
    // Reads reach the lowest 128 KB: the features register still holds 0 from flash-mode entry.
    BYTE bManuId = 0;
    BYTE bDevId = 0;
    if (!fgFlashCmd(FLASH_CMD_ID) || !fgReadIds(0, &bManuId, &bDevId)) {
        return 0;
    }
    if (bManuId == kContinuationId && bDevId == kContinuationId &&
        !fgReadIds(0x100, &bManuId, &bDevId)) {
        return 0;
    }
    _bFlashId = bMatchingRow(bManuId, bDevId);
    if (_rManuInfo[_bFlashId].traits.fgConfirmIds) {
        static constexpr WORD pwConfirmAddr[3] = {4, 8, 12};
        for (WORD wAddr : pwConfirmAddr) {
            if (!fgFlashCmd(FLASH_CMD_ID) || !fgFlashBRead(wAddr)) {
                return 0;
            }
            if (_bRWData != kContinuationId) {
                _bFlashId = kUnknownChipRow;
                break;
            }
        }
    }
    _eWrtMd = _rManuInfo[_bFlashId].eWrt;
    if (_eWrtMd == WRT_ATMEL) {
        _wWRITE_SEC_SIZE = static_cast<WORD>(_rManuInfo[_bFlashId].dSecSize);
    }
    // Back to read mode before anything reads data.
    return fgFlashCmd(FLASH_CMD_READ);
}

}  // namespace km7
