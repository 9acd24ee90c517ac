#include "flash/chip_commands.hpp"
#include "flash/chip_state.hpp"
#include "flash/chip_table.hpp"

namespace km7 {

namespace {

// Manufacturer code of a maker beyond the first JEDEC bank; a chip that answers it at both
// ID addresses gives its real IDs at 0x100 and 0x101.
constexpr BYTE kContinuationId = 0x7F;

// Manufacturer ID at wAddr, device ID at wAddr + 1 (ID mode).
BYTE fgReadIds(FlashBus& bus, WORD wAddr, BYTE* pbManuId, BYTE* pbDevId) {
    return bus.fgReadByte(wAddr, pbManuId) && bus.fgReadByte(wAddr + 1, pbDevId) ? 1 : 0;
}

BYTE bMatchingRow(BYTE bManuId, BYTE bDevId) {
    for (BYTE bRow = 0; bRow < kChipRows; ++bRow) {
        if (_rManuInfo[bRow].bManuId == bManuId && _rManuInfo[bRow].bDevId == bDevId) {
            return bRow;
        }
    }
    return kUnknownChipRow;
}

// The row's IDs confirmed by 0x7F at 4, 8 and 12, each read after its own ID command; the
// end row at the first other byte.
BYTE fgConfirmRow(FlashBus& bus, ChipState& chip) {
    static constexpr WORD pwConfirmAddr[3] = {4, 8, 12};
    for (WORD wAddr : pwConfirmAddr) {
        BYTE bData = 0;
        if (!fgFlashCmd(bus, FLASH_CMD_ID) || !bus.fgReadByte(wAddr, &bData)) {
            return 0;
        }
        if (bData != kContinuationId) {
            chip._bFlashId = kUnknownChipRow;
            break;
        }
    }
    return 1;
}

}  // namespace

BYTE fgIdentifyFlash(FlashBus& bus, ChipState& chip) {
    // Reads reach the lowest 128 KB: the features register still holds 0 from flash-mode entry.
    BYTE bManuId = 0;
    BYTE bDevId = 0;
    if (!fgFlashCmd(bus, FLASH_CMD_ID) || !fgReadIds(bus, 0, &bManuId, &bDevId)) {
        return 0;
    }
    if (bManuId == kContinuationId && bDevId == kContinuationId &&
        !fgReadIds(bus, 0x100, &bManuId, &bDevId)) {
        return 0;
    }
    chip._bManuId = bManuId;
    chip._bDevId = bDevId;
    chip._bFlashId = bMatchingRow(bManuId, bDevId);
    if (chip.Row().traits.fgConfirmIds && !fgConfirmRow(bus, chip)) {
        return 0;
    }
    chip._eWrtMd = chip.Row().eWrt;
    if (chip._eWrtMd == WRT_ATMEL) {
        chip._wWRITE_SEC_SIZE = static_cast<WORD>(chip.Row().dSecSize);
    }
    // Back to read mode before anything reads data.
    return fgFlashCmd(bus, FLASH_CMD_READ);
}

}  // namespace km7
