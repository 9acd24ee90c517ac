#include "flash/erase.hpp"

#include <cstdint>

#include "flash/chip_commands.hpp"
#include "flash/chip_state.hpp"
#include "flash/chip_table.hpp"
#include "flash/operation_bounds.hpp"
#include "image/banks.hpp"

namespace km7 {

namespace {

constexpr BYTE kEraseRetries = 10;  // eleven attempts per chip or sector

// One erase, of the chip or of a sector: the set-up command, then bCmd at dCmdAddr, until the
// toggle bit has stopped within qwLimitMicros and the byte at dDoneAddr reads with bit 7 set.
// Eleven attempts, each with the whole command again.
BYTE fgErase(FlashBus& bus, ChipState& chip, DWORD dCmdAddr, BYTE bCmd, DWORD dDoneAddr,
             std::uint64_t qwLimitMicros) {
    for (BYTE bRtyCnt = 0;; ++bRtyCnt) {
        if (!fgFlashCmd(bus, FLASH_CMD_ERASE_SETUP) || !fgFlashErsCmd(bus, dCmdAddr, bCmd)) {
            return 0;
        }
        BYTE bData = 0;
        if (fgWaitToggle(bus, chip, qwLimitMicros) && bus.fgReadByte(dDoneAddr, &bData) &&
            (bData & 0x80) != 0) {
            return 1;
        }
        // A chip that did not finish within the bound will not finish on another try.
        if (bRtyCnt == kEraseRetries || chip._fgChipStuck) {
            return 0;
        }
    }
}

// The chip erase is a command like any other, at 0x5555; its end shows at address 0.
BYTE fgChipErase(FlashBus& bus, ChipState& chip) {
    const BYTE fgDone =
        fgErase(bus, chip, kCommandAddr, FLASH_CMD_CHIP_ERASE, 0, kChipEraseLimitMicros);
    chip.RecordErase(0, chip.Row().dSize, fgDone);
    return fgDone;
}

BYTE fgEraseSectors(FlashBus& bus, ChipState& chip, DWORD dStartAddr) {
    const strucManuInfo& rRow = chip.Row();
    const DWORD dEnd = dStartAddr + kWindowSize;
    // One drive select and one A19-A17 for the whole pass.
    bus.SelectBlock(dStartAddr);
    DWORD dAddr = dStartAddr;
    do {
        // A sector larger than a window (128 KB) erases more than the window: skip it unless it
        // starts in this window. It was erased for its first window, earlier in this pass (an
        // image is written from window 0 on, and a restart begins there again), and that
        // window is programmed by now: erasing it again would wipe it.
        const DWORD dSectorStart = dAddr - dAddr % rRow.dSecSize;
        if (dSectorStart >= dStartAddr) {
            const BYTE fgDone = fgErase(bus, chip, dAddr, rRow.traits.bSectorEraseCmd, dAddr,
                                        kSectorEraseLimitMicros);
            chip.RecordErase(dAddr, rRow.dSecSize, fgDone);
            if (!fgDone) {
                return 0;
            }
        }
        dAddr += rRow.dSecSize;
    } while (dAddr < dEnd);
    return 1;
}

}  // namespace

BYTE fgEraseFlash(FlashBus& bus, ChipState& chip, DWORD dStartAddr) {
    // Page-write chips erase each page themselves as it is written.
    if (chip._eWrtMd != WRT_JEDEC) {
        return 1;
    }
    // A chip of one window is erased whole; a chip always erased whole is erased whole
    // whatever its size, and the write command erases it for its first window only.
    if (chip.Row().dSize <= kWindowSize || chip.Row().traits.fgWholeChip) {
        return fgChipErase(bus, chip);
    }
    return fgEraseSectors(bus, chip, dStartAddr);
}

}  // namespace km7
