// The chip table's checks, made when the program is built.
#include "flash/chip_table.hpp"

#include "image/banks.hpp"

namespace km7 {

namespace {

constexpr BYTE fgSameIds(int iRow1, int iRow2) {
    return _rManuInfo[iRow1].bManuId == _rManuInfo[iRow2].bManuId &&
           _rManuInfo[iRow1].bDevId == _rManuInfo[iRow2].bDevId;
}

// Whole windows up to the largest chip, in whole sectors or pages; a page fits a bank, which
// the page write reads it from.
constexpr bool RowsFitTheirSizes() {
    for (int iRow = 0; iRow < kChipRows; ++iRow) {
        const strucManuInfo& rRow = _rManuInfo[iRow];
        if (rRow.dSize == 0 || rRow.dSize > kMaxImageWindows * kWindowSize ||
            rRow.dSize % kWindowSize != 0 || rRow.dSecSize == 0 ||
            rRow.dSize % rRow.dSecSize != 0 ||
            (rRow.eWrt == WRT_ATMEL && kBankSize % rRow.dSecSize != 0)) {
            return false;
        }
    }
    return true;
}

// Two rows answer the same IDs only where the later one names the earlier, which the search
// (first match wins) identifies in its place.
constexpr bool IdsUniqueButNamedPairs() {
    for (int iRow = 0; iRow < kChipRows; ++iRow) {
        BYTE bFirst = kNoEarlierRow;
        for (int iEarlier = iRow - 1; iEarlier >= 0; --iEarlier) {
            if (fgSameIds(iEarlier, iRow)) {
                bFirst = static_cast<BYTE>(iEarlier);
            }
        }
        if (_rManuInfo[iRow].traits.bSameIdsAs != bFirst) {
            return false;
        }
    }
    return true;
}

// Erase codes, whole-chip erase and byte quirks belong to byte-programmed chips.
constexpr bool TraitsFitWriteMethods() {
    for (int iRow = 0; iRow <= kChipRows; ++iRow) {
        const strucChipTraits& rTraits = _rManuInfo[iRow].traits;
        const bool fgByteRow = _rManuInfo[iRow].eWrt == WRT_JEDEC;
        if ((rTraits.bSectorEraseCmd != FLASH_CMD_SECTOR_ERASE &&
             rTraits.bSectorEraseCmd != FLASH_CMD_SECTOR_ERASE_ALT) ||
            (!fgByteRow && (rTraits.bSectorEraseCmd != FLASH_CMD_SECTOR_ERASE ||
                            rTraits.fgWholeChip || rTraits.eQuirk != BYTE_PLAIN))) {
            return false;
        }
    }
    return true;
}

// A row number never reads as "no earlier row".
static_assert(kUnknownChipRow < kNoEarlierRow);
static_assert(RowsFitTheirSizes());
static_assert(IdsUniqueButNamedPairs());
static_assert(TraitsFitWriteMethods());
// The end row is a page-write row with no page: the write command refuses an unidentified
// chip by its write unit of 0 bytes.
static_assert(_rManuInfo[kUnknownChipRow].eWrt == WRT_ATMEL &&
              _rManuInfo[kUnknownChipRow].dSecSize == 0);

}  // namespace

}  // namespace km7
