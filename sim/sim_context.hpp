// What every part of the simulated hardware shares: the virtual clock, the number of the
// current port cycle, the protocol violations found, the faults and the run's counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "sim/fault_book.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {

struct SimContext {
    SimContext(std::span<const Fault> faultList, RunObserver* runObserver)
        : faults(faultList), observer(runObserver) {}

    std::uint64_t Now() { return clock.NowMicros(); }
    // Out of line and cold: the cycles that keep to the protocol stay cheap.
    [[gnu::cold]] void Violate(std::string reason);
    [[gnu::cold]] void Violate(const char* reason);

    VirtualClock clock;
    std::uint64_t cycle = 0;
    std::vector<Violation> violations;
    FaultBook faults;
    std::uint64_t erases = 0;
    std::uint64_t programs = 0;
    std::uint64_t ignoredCommands = 0;
    RunObserver* observer;  // none: nobody is told
};

// "0x1F" style, for the texts of violations and configuration errors.
std::string Hex(unsigned value, int digits = 2);

}  // namespace km7::sim
