// How long each embedded chip operation may keep the toggle bit going before the chip counts
// as one that will not finish. Each bound is the slowest datasheet maximum among the chips of
// the table for that operation, doubled. A healthy chip always ends within its maximum, and
// one that has not ended by twice that time will not end on a second try either: the wait
// sets _fgChipStuck, and the write command ends the update with the operation's error at once
// instead of spending eleven attempts and ten restarts on it while the drive sits in flash mode.
#pragma once

#include <cstdint>

#include "platform/types.hpp"

namespace km7 {

// A 64 KB sector of the 3.3 V parts: 15 s at most.
inline constexpr std::uint64_t kSectorEraseLimitMicros = 30'000'000;
// No datasheet of the table gives more than its sectors' maxima in turn: eight 64 KB sectors
// of 15 s each.
inline constexpr std::uint64_t kChipEraseLimitMicros = 240'000'000;
// 300 us at most for the older 5 V parts; the bound also covers a slow port path to the drive.
inline constexpr std::uint64_t kProgramToggleLimitMicros = 20'000;

// 1 once a toggle wait ran past its operation's bound.
extern BYTE _fgChipStuck;

}  // namespace km7
