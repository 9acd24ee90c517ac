// The simulator's own description of the flash chips a drive board can carry: one entry per
// row of the chip table (0-65), and a generic chip for IDs that match no row.
#pragma once

#include <optional>

#include "platform/types.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {

inline constexpr int kChipRowCount = 66;
inline constexpr DWORD kLargestChipSize = 0x100000;

struct ChipDescription {
    BYTE manufacturer;
    BYTE device;
    bool pageWrite;   // written a page at a time after one unlock command; no sector erase
    DWORD size;       // bytes; addresses above it alias
    DWORD blockSize;  // erase sector, or the page of a page-write chip
    // The code that erases the sector it is written to; 0 when the chip has no sector erase
    // (page-write chips, and the boot-block parts that only take a chip erase).
    BYTE sectorEraseCode;
    // Answers its confirmation byte at 4, 8 and 12 in ID mode (IDs 0x8C/0x00).
    bool confirmsIds;
};

// Row 0-65 of the chip table; the row must exist.
const ChipDescription& ChipRow(int row);
// The first row with these IDs, the one identification takes; kChipRowCount when none has
// them.
int FirstRowWithIds(BYTE manufacturer, BYTE device);
// The chip that `config` builds: its row, or for `ids` the first row with those IDs, else
// an unknown 512 KB byte-programmed chip answering them. Empty for a row outside the table.
std::optional<ChipDescription> DescribeChip(const ChipConfig& config);

}  // namespace km7::sim
