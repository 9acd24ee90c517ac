/*
 * Loads the configured faults into per-kind counters and decides, event by event, whether a fault
 * strikes.
 */
#include "sim/fault_book.hpp"

namespace km7::sim {

FaultBook::FaultBook(std::span<const Fault> faults) {
    for (const Fault& fault : faults) {
        configured_[Index(fault.kind)] = true;
        if (fault.kind == FaultKind::kBusy) {
            busyPositions_ |= 1u << fault.count;
        } else {
            remaining_[Index(fault.kind)] += fault.count;
            passing_[Index(fault.kind)] += fault.after;
        }
    }
}

// With count 2 and after 3, events 1 to 3 pass, 4 and 5 strike, and later ones pass.
bool FaultBook::Strike(FaultKind kind) {
    std::int64_t& remaining = remaining_[Index(kind)];
    if (remaining <= 0) {
        return false;
    }
    std::int64_t& passing = passing_[Index(kind)];
    if (passing > 0) {
        --passing;
        return false;
    }
    --remaining;
    ++hits_[Index(kind)];
    return true;
}

}  // namespace km7::sim
