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
    void Attach(int slot, AtapiDrive* drive);

    // The register cycles; `reg` is a TaskRegister other than kData.
    BYTE Read(int reg);
    void Write(int reg, BYTE value);
    WORD ReadData();
    void WriteData(WORD value);
    AtapiDrive* Selected() const { return drives_[static_cast<std::size_t>(selected_)]; }

private:
    void WriteDeviceControl(BYTE value);
    // The busy fault, applied here alone: a slot it holds reads 0xFF as its status and takes
    // no command. Whether it takes this status read or command write of the selected slot;
    // each one it takes counts as a hit.
    bool HeldBusy(int reg);

    SimContext& context_;
    const BYTE floatingBus_;
    const int firstPosition_;  // position number of the master slot
    std::array<AtapiDrive*, 2> drives_{};
    int selected_ = 0;
};

// Inline, since every port cycle but the data words passes here: out of line, the 512 KB
// update takes a quarter longer.
inline BYTE IdeChannel::Read(int reg) {
    if (HeldBusy(reg)) [[unlikely]] {
        return 0xFF;
    }
    AtapiDrive* drive = Selected();
    return drive != nullptr ? drive->Read(reg) : floatingBus_;
}

inline void IdeChannel::Write(int reg, BYTE value) {
    switch (reg) {
        case kAltStatus:
            WriteDeviceControl(value);
            return;
        case kDriveHead:
            selected_ = (value & 0x10) != 0 ? 1 : 0;
            break;
        default:
            break;
    }
    // Both drives of a channel latch every register write; only the selected one acts.
    for (int slot = 0; slot < 2; ++slot) {
        AtapiDrive* drive = drives_[static_cast<std::size_t>(slot)];
        if (drive == nullptr) {
            continue;
        }
        if (slot != selected_) {
            drive->Latch(reg, value);
        } else if (!HeldBusy(reg)) {
            drive->Write(reg, value);
        }
    }
}

inline bool IdeChannel::HeldBusy(int reg) {
    // A write never reaches here with kAltStatus: that port takes device control.
    return (reg == kCommand || reg == kAltStatus) &&
           context_.faults.StrikeBusy(firstPosition_ + selected_);
}

}  // namespace km7::sim
