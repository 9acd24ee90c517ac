#include "flash/twin_rows.hpp"

#include "image/banks.hpp"

namespace km7 {

namespace {

// Every row with a larger twin must be safe to use on that twin: the same commands and
// programming, sectors that divide the twin's inside one window, and a size that the twin
// holds twice, so that the bytes dSize higher are other cells of the larger chip.
constexpr bool TwinsShareAGeometry() {
    for (int iRow = 0; iRow < kChipRows; ++iRow) {
        // A row that reads could not tell from the row identification takes would never be
        // taken at all.
        const BYTE bIdentified = bIdentifiedRow(static_cast<BYTE>(iRow));
        if (bIdentified != iRow && _rManuInfo[bIdentified].dSize == _rManuInfo[iRow].dSize) {
            return false;
        }
        const BYTE bLarger = bNextLargerTwin(static_cast<BYTE>(iRow));
        if (bLarger == kNoEarlierRow) {
            continue;
        }
        const strucManuInfo& rSmall = _rManuInfo[iRow];
        const strucManuInfo& rLarge = _rManuInfo[bLarger];
        if (rSmall.eWrt != WRT_JEDEC || rLarge.eWrt != WRT_JEDEC ||
            rSmall.traits.bSectorEraseCmd != rLarge.traits.bSectorEraseCmd ||
            rSmall.traits.eQuirk != rLarge.traits.eQuirk || rSmall.traits.fgWholeChip ||
            rLarge.traits.fgWholeChip || rSmall.traits.fgConfirmIds || rLarge.traits.fgConfirmIds ||
            rLarge.dSecSize % rSmall.dSecSize != 0 || rLarge.dSecSize > kWindowSize ||
            rLarge.dSize < 2 * rSmall.dSize || (rSmall.dSize & (rSmall.dSize - 1)) != 0) {
            return false;
        }
    }
    return true;
}
static_assert(TwinsShareAGeometry());

// Bytes compared at a time when the halves are compared whole; a run never crosses a 128 KB
// block, which one SelectBlock reaches.
constexpr DWORD kRunSize = 0x400;

// The sample's offset within a half of dHalf bytes: one byte in each of kTwinSampleCount equal
// slices, at a place that moves on by an odd 0x9D5 bytes from slice to slice. So the sample
// meets code and tables all over the half, every low address line takes both values, and it
// is not led into the erased fill that firmware keeps at the same place of every sector.
DWORD dSampleOffset(DWORD dHalf, DWORD dIndex) {
    const DWORD dSlice = dHalf / kTwinSampleCount;
    return dIndex * dSlice + (dIndex * 0x9D5) % dSlice;
}

BYTE fgReadRun(FlashBus& bus, DWORD dAddr, BYTE* pbData, DWORD dLen) {
    bus.SelectBlock(dAddr);
    for (DWORD dCnt = 0; dCnt < dLen; ++dCnt) {
        if (!bus.fgReadByte(dAddr + dCnt, &pbData[dCnt])) {
            return 0;
        }
    }
    return 1;
}

// 1 in *pfgDiffer when the dLen bytes from dOffset read otherwise dHalf higher.
BYTE fgRunDiffers(FlashBus& bus, DWORD dHalf, DWORD dOffset, DWORD dLen, BYTE* pfgDiffer) {
    BYTE pbLowRun[kRunSize];
    BYTE pbHighRun[kRunSize];
    if (!fgReadRun(bus, dOffset, pbLowRun, dLen) ||
        !fgReadRun(bus, dOffset + dHalf, pbHighRun, dLen)) {
        return 0;
    }
    for (DWORD dCnt = 0; dCnt < dLen; ++dCnt) {
        if (pbLowRun[dCnt] != pbHighRun[dCnt]) {
            *pfgDiffer = 1;
        }
    }
    return 1;
}

BYTE fgHalvesDiffer(FlashBus& bus, DWORD dHalf, eTwinReads eReads, BYTE* pfgDiffer) {
    *pfgDiffer = 0;
    for (DWORD dIndex = 0; dIndex < kTwinSampleCount && !*pfgDiffer; ++dIndex) {
        if (!fgRunDiffers(bus, dHalf, dSampleOffset(dHalf, dIndex), 1, pfgDiffer)) {
            return 0;
        }
    }
    for (DWORD dOffset = 0; eReads == TWIN_WHOLE_HALF && dOffset < dHalf && !*pfgDiffer;
         dOffset += kRunSize) {
        if (!fgRunDiffers(bus, dHalf, dOffset, kRunSize, pfgDiffer)) {
            return 0;
        }
    }
    return 1;
}

}  // namespace

BYTE fgTellTwinsApart(FlashBus& bus, ChipState& chip, eTwinReads eReads) {
    // Every other chip: not a cycle more than before.
    if (!fgLargerTwinPossible(bSmallestTwin(chip._bFlashId))) {
        return 1;
    }
    BYTE bRow = bSmallestTwin(chip._bFlashId);
    for (BYTE bLarger = bNextLargerTwin(bRow); bLarger != kNoEarlierRow;
         bLarger = bNextLargerTwin(bRow)) {
        BYTE fgDiffer = 0;
        if (!fgHalvesDiffer(bus, _rManuInfo[bRow].dSize, eReads, &fgDiffer)) {
            return 0;
        }
        if (!fgDiffer) {
            break;
        }
        bRow = bLarger;
    }
    chip._bFlashId = bRow;
    // A19-A17 back at 0, where identification left them for what follows.
    bus.SelectBlock(0);
    return 1;
}

}  // namespace km7
