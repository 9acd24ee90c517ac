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
    AtapiDrive* Selected() const { return selected_; }

private:
    // Which slot answers from now on. Decided here, at the drive/head write, so that the other
    // register cycles only follow what was decided.
    void Select(int slot) {
        selectedSlot_ = slot;
        selected_ = drives_[static_cast<std::size_t>(slot)];
        aside_ = drives_[static_cast<std::size_t>(slot ^ 1)];
        selectedHeldBusy_ = context_.faults.HoldsBusy(firstPosition_ + slot);
        selectedAlone_ = selected_ != nullptr && aside_ == nullptr && !selectedHeldBusy_;
    }
    // A register write other than device control, to the drives of both slots.
    void WriteSlots(int reg, BYTE value);
    // The register write with a drive aside, the busy fault or an empty slot to heed: the drive
    // aside latches first, then the selected one acts. Out of line, so that the write of a
    // channel with one drive calls nothing but last and needs no stack frame: with the latch
    // inline, every write saves and restores six registers, and the 512 KB update runs 15 %
    // more instructions.
    [[gnu::noinline]] void WriteHeedingAll(int reg, BYTE value);
    // A write of the drive/head register, which selects the slot that answers from then on, of
    // the command register or of device control.
    [[gnu::noinline]] void WriteSelectOrCommand(int reg, BYTE value);
    void WriteDeviceControl(BYTE value);
    // The busy fault, applied here alone: a slot it holds reads 0xFF as its status and takes
    // no command. Whether it takes this status read or command write of the selected slot;
    // each one it takes counts as a hit.
    bool HeldBusy(int reg);

    SimContext& context_;
    const BYTE floatingBus_;
    const int firstPosition_;  // position number of the master slot
    std::array<AtapiDrive*, 2> drives_{};
    int selectedSlot_ = 0;
    AtapiDrive* selected_ = nullptr;  // the drive in the selected slot; none: the bus floats
    AtapiDrive* aside_ = nullptr;     // the drive in the other slot
    bool selectedHeldBusy_ = false;   // the busy fault holds the selected slot
    // A drive in the selected slot, none aside, no busy fault: a register cycle has nothing to
    // heed but that drive. One test instead of three on every cycle; the 512 KB update on
    // km7-sim takes about 8 % less time for it.
    bool selectedAlone_ = false;
};

// Inline, since every port cycle but the data words passes here: out of line, the 512 KB
// update takes a quarter longer.
inline BYTE IdeChannel::Read(int reg) {
    if (!selectedAlone_) [[unlikely]] {
        if (HeldBusy(reg)) {
            return 0xFF;
        }
        if (selected_ == nullptr) {
            return floatingBus_;
        }
    }
    return selected_->Read(reg);
}

inline void IdeChannel::Write(int reg, BYTE value) {
    // The drive/head, command and device control writes are few: one test sets them aside.
    if (reg >= kDriveHead) [[unlikely]] {
        WriteSelectOrCommand(reg, value);
        return;
    }
    WriteSlots(reg, value);
}

inline void IdeChannel::WriteSlots(int reg, BYTE value) {
    // Both drives of a channel latch every register write; only the selected one acts. A drive
    // aside only latches, or ends a busy time of its own, which the selected one never sees:
    // it goes first, and the selected drive's work ends the cycle. Alone, the selected drive
    // is all there is to it.
    if (!selectedAlone_) [[unlikely]] {
        WriteHeedingAll(reg, value);
        return;
    }
    selected_->Write(reg, value);
}

inline bool IdeChannel::HeldBusy(int reg) {
    // A write never reaches here with kAltStatus: that port takes device control.
    return selectedHeldBusy_ && (reg == kCommand || reg == kAltStatus) &&
           context_.faults.StrikeBusy(firstPosition_ + selectedSlot_);
}

}  // namespace km7::sim
