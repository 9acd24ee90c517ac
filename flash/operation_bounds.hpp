// How long each embedded chip operation may keep the toggle bit going before the chip counts
// as one that will not finish. Each erase bound is the slowest datasheet maximum among the
// chips of the table for that operation, doubled; the byte-program bound is far above its
// maximum, to cover the port cycles of the polls as well. A healthy chip always ends within
// its maximum, and one that has not ended by then will not end on a second try either: the
// wait marks the chip stuck, and the write command ends the update with the operation's error at
// once instead of spending eleven attempts and ten restarts on it while the drive sits in
// flash mode.
#pragma once

#include <cstdint>

#include "platform/types.hpp"

namespace km7 {

// A 64 KB sector of the 3.3 V 29LV040 class: 15 s at most (5 V parts 8 s, SST39 parts 25 ms).
inline constexpr std::uint64_t kSectorEraseLimitMicros = 30'000'000;
// The 29F/29LV datasheets give only a typical chip-erase time: their sectors' maxima in turn,
// eight 64 KB sectors of 15 s each (SST39 parts: 100 ms).
inline constexpr std::uint64_t kChipEraseLimitMicros = 240'000'000;
// 300 us at most for the 29F/29LV parts (SST39 parts 20 us); the bound also covers the port
// cycles of the polls themselves.
inline constexpr std::uint64_t kProgramToggleLimitMicros = 20'000;

}  // namespace km7
