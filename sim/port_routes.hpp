// Where each port leads on the simulated PC: the channel and the task-file register it reaches.
#pragma once

#include <array>
#include <cstdint>

#include "sim/simulator.hpp"
#include "sim/task_file.hpp"

namespace km7::sim {

// A port's channel (0 the first, 1 the second) and register, kAltStatus for the channel's
// control port; no channel and a register below kData for a port on neither IDE channel, so
// that one test of the register tells a cycle whether it has one.
struct PortTarget {
    std::int8_t channel = -1;
    std::int8_t reg = kData - 1;
};

// The target of every port, worked out once from the channel map: a cycle looks its port up
// instead of comparing it with each channel's ports in turn, which cost the 512 KB update
// about 4 instructions a cycle (5 % of its instructions).
class PortRoutes {
public:
    explicit PortRoutes(const ChannelMap& map);

    PortTarget operator[](WORD port) const { return targets_[port]; }

private:
    std::array<PortTarget, 0x10000> targets_{};
};

}  // namespace km7::sim
