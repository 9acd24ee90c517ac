// The task-file registers one drive latches from the host's writes.
#pragma once

#include <array>
#include <cstddef>

#include "platform/types.hpp"

namespace km7::sim {

// Register numbers as offsets from the channel's base port; kAltStatus stands for its control
// port.
enum TaskRegister : int {
    kData = 0,
    kFeatures = 1,     // read: error
    kSectorCount = 2,  // read: interrupt reason
    kSectorNumber = 3,
    kCylinderLow = 4,   // byte count low
    kCylinderHigh = 5,  // byte count high
    kDriveHead = 6,
    kCommand = 7,    // read: status
    kAltStatus = 8,  // write: device control
};

// Indexed by register number, so that a register write is one store; the data and command
// slots stay unused.
struct TaskFile {
    BYTE& operator[](int reg) { return latched[static_cast<std::size_t>(reg)]; }
    BYTE operator[](int reg) const { return latched[static_cast<std::size_t>(reg)]; }

    std::array<BYTE, kCommand + 1> latched{};
};

}  // namespace km7::sim
