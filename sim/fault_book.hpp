// The faults of one run and how often each has struck. A counted fault strikes the first N
// times its event happens; a busy fault holds its slot for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sim/simulator.hpp"

namespace km7::sim {

inline constexpr int kFaultKindCount = static_cast<int>(FaultKind::kPowerCut) + 1;

class FaultBook {
public:
    explicit FaultBook(std::span<const Fault> faults);

    bool Configured(FaultKind kind) const { return configured_[Index(kind)]; }
    // Whether the fault takes this event: true for the N events of its kind that follow the
    // first `after` ones.
    bool Strike(FaultKind kind);
    // Whether the slot at `position` is held busy, without counting a hit.
    bool HoldsBusy(int position) const { return (busyPositions_ & (1u << position)) != 0; }
    // Whether the slot at `position` is held busy; a true answer counts as a hit.
    bool StrikeBusy(int position) {
        if (!HoldsBusy(position)) {
            return false;
        }
        ++hits_[Index(FaultKind::kBusy)];
        return true;
    }
    // A hit of a fault that has no count of its own (a drive starting in flash mode).
    void Hit(FaultKind kind) { ++hits_[Index(kind)]; }
    std::uint64_t Hits(FaultKind kind) const { return hits_[Index(kind)]; }

private:
    static int Index(FaultKind kind) { return static_cast<int>(kind); }

    std::array<bool, kFaultKindCount> configured_{};
    std::array<std::int64_t, kFaultKindCount> remaining_{};
    std::array<std::int64_t, kFaultKindCount> passing_{};
    std::array<std::uint64_t, kFaultKindCount> hits_{};
    unsigned busyPositions_ = 0;  // bit p set: position p held busy
};

}  // namespace km7::sim
