#include "flash/erase.hpp"

#include <cstdint>

#include "drive/taskfile.hpp"
#include "driver/globals.hpp"
#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "flash/flash_access.hpp"
#include "flash/operation_bounds.hpp"
#include "image/banks.hpp"
#include "platform/ports.hpp"

namespace km7 {

namespace {

constexpr BYTE kEraseRetries = 10;  // eleven attempts per chip or sector

// The erase is complete when the toggle bit has stopped within the erase's bound and the byte
// reads with bit 7 set.
BYTE fgErased(DWORD dAddr, std::uint64_t qwLimitMicros) {
    return fgWaitToggle(qwLimitMicros) && fgFlashBRead(dAddr) && (_bRWData & 0x80);
}

BYTE fgChipErase() {
    for (BYTE bRtyCnt = 0;; ++bRtyCnt) {
        if (!fgFlashCmd(FLASH_CMD_ERASE_SETUP) || !fgFlashCmd(FLASH_CMD_CHIP_ERASE)) {
            return 0;
        }
        if (fgErased(0, kChipEraseLimitMicros)) {
            return 1;
        }
        // A chip that did not finish within the bound will not finish on another try.
        if (bRtyCnt == kEraseRetries || _fgChipStuck) {
            return 0;
        }
    }
}

BYTE fgSectorErase(DWORD dAddr, BYTE bCmd) {
    for (BYTE bRtyCnt = 0;; ++bRtyCnt) {
        if (!fgFlashCmd(FLASH_CMD_ERASE_SETUP) || !fgFlashErsCmd(dAddr, bCmd)) {
            return 0;
        }
        if (fgErased(dAddr, kSectorEraseLimitMicros)) {
            return 1;
        }
        // A chip that did not finish within the bound will not finish on another try.
        if (bRtyCnt == kEraseRetries || _fgChipStuck) {
            return 0;
        }
    }
}

BYTE fgEraseSectors(const strucManuInfo& rRow, BYTE bCmd) {
    const DWORD dEnd = _dStartAddr + DWORD{_bFileCnt} * kWindowSize;
    // One drive select and one A19-A17 for the whole pass.
    outportb(_wPort + REG_DRIVE_HEAD, _bMSSel);
    SetHighAddress(_dStartAddr);
    DWORD dAddr = _dStartAddr;
    do {
        // A sector larger than a window (128 KB) erases more than the window: skip it unless it
        // starts in this window. It was erased for its first window, earlier in this pass (an
        // image is written from window 0 on, and a restart begins there again), and that
        // window is programmed by now: erasing it again would wipe it.
        const DWORD dSectorStart = dAddr - dAddr % rRow.dSecSize;
        if (dSectorStart >= _dStartAddr && !fgSectorErase(dAddr, bCmd)) {
            return 0;
        }
        dAddr += rRow.dSecSize;
    } while (dAddr < dEnd);
    return 1;
}

}  // namespace

BYTE fgEraseFlash() {
    // Page-write chips erase each page themselves as it is written.
    if (_eWrtMd != WRT_JEDEC) {
        return 1;
    }
    const strucManuInfo& rRow = _rManuInfo[_bFlashId];
    const strucChipTraits& rTraits = _rManuInfo[_bFlashId].traits;
    // A chip always erased whole is erased whole whatever its size; the write command erases
    // it for its first window only.
    if (rRow.dSize <= DWORD{_bFileCnt} * kWindowSize || rTraits.fgWholeChip) {
        return fgChipErase();
    }
    return fgEraseSectors(rRow, rTraits.bSectorEraseCmd);
}

}  // namespace km7
