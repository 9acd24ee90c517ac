// Chips whose IDs answer for more than one row of the table: identification takes the first
// of them. The rows differ in size, and a chip answers its contents again above its own size
// (the higher address lines of the drive reach no pin of a smaller chip), so reads alone tell
// a larger chip from a smaller one, as far as its contents allow; nothing is written to find
// out.
#pragma once

#include "flash/chip_state.hpp"
#include "flash/chip_table.hpp"
#include "flash/flash_bus.hpp"
#include "platform/types.hpp"

namespace km7 {

// Of the rows that answer the IDs of bRow (bRow, the row identification takes for it and every
// row that row shadows), the next larger than bRow; kNoEarlierRow when none is larger.
constexpr BYTE bNextLargerTwin(BYTE bRow) {
    BYTE bNext = kNoEarlierRow;
    for (int iRow = 0; iRow < kChipRows; ++iRow) {
        if (bIdentifiedRow(static_cast<BYTE>(iRow)) == bIdentifiedRow(bRow) &&
            _rManuInfo[iRow].dSize > _rManuInfo[bRow].dSize &&
            (bNext == kNoEarlierRow || _rManuInfo[iRow].dSize < _rManuInfo[bNext].dSize)) {
            bNext = static_cast<BYTE>(iRow);
        }
    }
    return bNext;
}

// The smallest of the rows that answer the IDs of bRow: where the reads start.
constexpr BYTE bSmallestTwin(BYTE bRow) {
    BYTE bSmallest = bIdentifiedRow(bRow);
    for (int iRow = 0; iRow < kChipRows; ++iRow) {
        if (bIdentifiedRow(static_cast<BYTE>(iRow)) == bIdentifiedRow(bRow) &&
            _rManuInfo[iRow].dSize < _rManuInfo[bSmallest].dSize) {
            bSmallest = static_cast<BYTE>(iRow);
        }
    }
    return bSmallest;
}

// 1 when a larger chip answers the same IDs as the chip of bRow: reads can never show that the
// chip is bRow's and not the larger one with both halves alike.
constexpr BYTE fgLargerTwinPossible(BYTE bRow) { return bNextLargerTwin(bRow) != kNoEarlierRow; }

// The row the reads take for the chip of bRow whose bytes differ, somewhere in the sample,
// between each smaller twin's size and the same offsets higher: above its own size the chip
// answers its first bytes again, so the reads stop at its own row. A chip whose halves read
// alike is taken as a smaller twin.
constexpr BYTE bRowReadsTake(BYTE bRow) {
    BYTE bTaken = bSmallestTwin(bRow);
    while (fgLargerTwinPossible(bTaken) &&
           _rManuInfo[bNextLargerTwin(bTaken)].dSize <= _rManuInfo[bRow].dSize) {
        bTaken = bNextLargerTwin(bTaken);
    }
    return bTaken;
}

// The largest row that answers the IDs of bRow.
constexpr BYTE bLargestTwin(BYTE bRow) {
    while (fgLargerTwinPossible(bRow)) {
        bRow = bNextLargerTwin(bRow);
    }
    return bRow;
}

// 1 when an image ending at dImageEnd reaches past the size of bRow, taken for a chip that a
// larger twin could be, but fits that twin: no geometry erases it safely on both.
constexpr BYTE fgPastTwinRowSize(BYTE bRow, DWORD dImageEnd) {
    return fgLargerTwinPossible(bRow) && dImageEnd > _rManuInfo[bRow].dSize &&
                   dImageEnd <= _rManuInfo[bLargestTwin(bRow)].dSize
               ? 1
               : 0;
}

// How much of the halves the reads compare.
enum eTwinReads : BYTE {
    TWIN_SAMPLE = 0,      // a sample spread over the half: enough for an update
    TWIN_WHOLE_HALF = 1,  // every byte when the sample reads alike: before a save
};

// Sampled bytes per half: one in every 4 KB of a 256 KB half.
inline constexpr DWORD kTwinSampleCount = 64;

// Once identification has taken its row: among the rows with the same IDs, from the smallest
// up, the chip is taken as larger than a row while a byte of its first dSize reads differently
// dSize higher. It stops at the first row whose halves read alike: that row, whose geometry is
// safe on every larger twin as well (its sectors divide theirs, inside the same windows), within
// its own size. The reads are made in read mode; 0 when one failed.
BYTE fgTellTwinsApart(FlashBus& bus, ChipState& chip, eTwinReads eReads);

}  // namespace km7
