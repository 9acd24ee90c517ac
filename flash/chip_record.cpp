/*
 * Keeps a map of address ranges and the last state recorded for each. The Record functions turn an
 * event into a half-open range and a state, and Paint cuts away whatever the new range covers
 * before inserting it. Later events therefore win, and RecordedRanges lists the result in the
 * map's address order.
 */
#include "flash/chip_record.hpp"

#include <iterator>

namespace km7 {

void ChipRecord::Paint(DWORD dStart, DWORD dEnd, ChipRangeState state) {
    if (dEnd <= dStart) {
        return;
    }
    // A range that begins before dStart and reaches into it keeps its part before dStart.
    auto it = ranges.lower_bound(dStart);
    if (it != ranges.begin()) {
        // As ranges never overlap, only the nearest earlier one can reach dStart. Painting
        // 0x100-0x200 over 0x000-0x400 leaves 0x000-0x100 and puts 0x200-0x400 back with its old
        // state.
        auto before = std::prev(it);
        if (before->second.dEnd > dStart) {
            const Painted tail = before->second;
            before->second.dEnd = dStart;
            if (tail.dEnd > dEnd) {
                ranges[dEnd] = {tail.dEnd, tail.state};
            }
        }
    }
    // Ranges that begin inside [dStart, dEnd) go, but for a part past dEnd.
    it = ranges.lower_bound(dStart);
    while (it != ranges.end() && it->first < dEnd) {
        // Copied first, because erase destroys the entry and its end may still be needed.
        const Painted old = it->second;
        it = ranges.erase(it);
        if (old.dEnd > dEnd) {
            ranges[dEnd] = old;
            break;
        }
    }
    // The loop above removed any entry at dStart, so emplace always inserts here.
    auto placed = ranges.emplace(dStart, Painted{dEnd, state}).first;
    auto next = std::next(placed);
    if (next != ranges.end() && next->first == dEnd && next->second.state == state) {
        placed->second.dEnd = next->second.dEnd;
        ranges.erase(next);
    }
    // Runs after the join on the right, so a range that closes a gap merges all three into one.
    if (placed != ranges.begin()) {
        auto before = std::prev(placed);
        if (before->second.dEnd == dStart && before->second.state == state) {
            before->second.dEnd = placed->second.dEnd;
            ranges.erase(placed);
        }
    }
}

void ChipRecord::RecordErase(DWORD dStart, DWORD dSize, BYTE fgDone) {
    Paint(dStart, dStart + dSize,
          fgDone ? ChipRangeState::kErased : ChipRangeState::kEraseUnfinished);
}

void ChipRecord::RecordWriteUnit(DWORD dAddr, WORD wSize, BYTE fgDone) {
    Paint(dAddr, dAddr + wSize,
          fgDone ? ChipRangeState::kWritten : ChipRangeState::kWriteUnfinished);
}

void ChipRecord::RecordReadBackEqual(DWORD dStart, DWORD dSize) {
    Paint(dStart, dStart + dSize, ChipRangeState::kVerified);
}

void ChipRecord::RecordReadBackDiffers(DWORD dAddr) {
    Paint(dAddr, dAddr + 1, ChipRangeState::kDiffers);
}

std::vector<ChipRange> ChipRecord::RecordedRanges() const {
    std::vector<ChipRange> list;
    for (const auto& [dStart, painted] : ranges) {
        list.push_back({dStart, painted.dEnd, painted.state});
    }
    return list;
}

}  // namespace km7
