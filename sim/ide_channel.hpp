// One IDE channel: a master and a slave slot behind one set of task-file ports. The drive/head
// register's bit 4 selects the slot that answers; an empty slot reads as a floating bus.
#pragma once

#include <array>

#include "sim/atapi_drive.hpp"
#include "sim/sim_context.hpp"

namespace km7::sim {

class IdeChannel {
public:
    IdeChannel(SimContext& context, BYTE floatingBus, int firstPosition);

    // `slot` 0 master, 1 slave.
    void Attach(int slot, AtapiDrive* drive) { drives_[static_cast<std::size_t>(slot)] = drive; }

    BYTE Read(int reg);
    void Write(int reg, BYTE value);
    WORD ReadData();
    void WriteData(WORD value);

private:
    AtapiDrive* Selected() const { return drives_[static_cast<std::size_t>(selected_)]; }

    SimContext& context_;
    const BYTE floatingBus_;
    const int firstPosition_;  // position number of the master slot
    std::array<AtapiDrive*, 2> drives_{};
    int selected_ = 0;
};

}  // namespace km7::sim
