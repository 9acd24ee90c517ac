// The task-file registers one drive latches from the host's writes.
#pragma once

#include "platform/types.hpp"

namespace km7::sim {

// Register numbers as offsets from the channel's base port; kAltStatus stands for base + 0x206.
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

struct TaskFile {
    BYTE features = 0;
    BYTE sectorCount = 0;
    BYTE sectorNumber = 0;
    BYTE cylinderLow = 0;
    BYTE cylinderHigh = 0;
    BYTE driveHead = 0;
};

}  // namespace km7::sim
