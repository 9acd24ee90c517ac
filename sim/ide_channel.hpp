// One IDE channel: a master and a slave slot behind one set of task-file ports. The drive/head
// register's bit 4 selects the slot that answers; an empty slot reads as a floating bus.
#pragma once

#include <array>

#include "sim/atapi_drive.hpp"
#include "sim/sim_context.hpp"

namespace km7::sim {

// A channel to a cache line of its own: the register path of one touches one line.
class alignas(64) IdeChannel {
public:
    IdeChannel(SimContext& context, BYTE floatingBus, int firstPosition);

    // `slot` 0 master, 1 slave.
    void Attach(int slot, AtapiDrive* drive) {
        drives_[static_cast<std::size_t>(slot)] = drive;
        Reselect();
    }

    // The register path, inline: every port cycle but the data words passes here.
    BYTE Read(int reg) {
        const bool status = reg == kCommand || reg == kAltStatus;
        if (status && selectedHeldBusy_) [[unlikely]] {
            StrikeBusy(selected_);
            return 0xFF;
        }
        return selectedDrive_ != nullptr ? selectedDrive_->Read(reg) : floatingBus_;
    }
    void Write(int reg, BYTE value) {
        // Registers that select nothing and start nothing, on a channel with one drive: most
        // of the writes of an update.
        if (reg <= kCylinderHigh && soleDrive_ != nullptr) [[likely]] {
            soleDrive_->Write(reg, value, true);
            return;
        }
        WriteControl(reg, value);
    }
    WORD ReadData();
    void WriteData(WORD value);
    AtapiDrive* Selected() const { return selectedDrive_; }

private:
    // Any other register write: drive/head, command, device control, or a channel without a
    // sole drive.
    [[gnu::noinline]] void WriteControl(int reg, BYTE value);
    void WriteDeviceControl(BYTE value);
    // A register write on a channel without a sole drive: every drive there latches it, the
    // selected one acts.
    [[gnu::noinline]] void WriteEach(int reg, BYTE value);
    // Finds the selected drive, and whether it is alone on the channel.
    void Reselect() {
        selectedDrive_ = drives_[static_cast<std::size_t>(selected_)];
        selectedHeldBusy_ = context_.faults.HoldsBusy(firstPosition_ + selected_);
        soleDrive_ =
            drives_[static_cast<std::size_t>(selected_ ^ 1)] == nullptr ? selectedDrive_ : nullptr;
    }
    // A drive that stays busy takes no command.
    bool StrikeBusy(int slot) { return context_.faults.StrikeBusy(firstPosition_ + slot); }

    SimContext& context_;
    const BYTE floatingBus_;
    const int firstPosition_;  // position number of the master slot
    std::array<AtapiDrive*, 2> drives_{};
    int selected_ = 0;
    AtapiDrive* selectedDrive_ = nullptr;
    bool selectedHeldBusy_ = false;  // the busy fault holds the selected slot
    // The selected drive when the other slot is empty: the register writes go to it alone.
    AtapiDrive* soleDrive_ = nullptr;
};

}  // namespace km7::sim
