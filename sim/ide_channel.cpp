/*
 * Handles the channel cycles that need more than a plain register access to one drive: writes that
 * concern both slots, drive selection, device control and the 16-bit data words.
 */
#include "sim/ide_channel.hpp"

namespace km7::sim {
namespace {

constexpr BYTE kSoftwareReset = 0x04;

}  // namespace

IdeChannel::IdeChannel(SimContext& context, BYTE floatingBus, int firstPosition)
    : context_(context), floatingBus_(floatingBus), firstPosition_(firstPosition) {
    Select(0);
}

void IdeChannel::Attach(int slot, AtapiDrive* drive) {
    drives_[static_cast<std::size_t>(slot)] = drive;
    // Selecting the same slot again refreshes the cached pointers and flags, which were worked out
    // from the old drives_.
    Select(selectedSlot_);
}

void IdeChannel::WriteHeedingAll(int reg, BYTE value) {
    if (aside_ != nullptr) {
        aside_->Latch(reg, value);
    }
    // The null test comes first, so an empty slot counts no hit of the busy fault.
    if (selected_ != nullptr && !HeldBusy(reg)) {
        selected_->Write(reg, value);
    }
}

void IdeChannel::WriteSelectOrCommand(int reg, BYTE value) {
    if (reg == kAltStatus) {
        WriteDeviceControl(value);
        return;
    }
    // Selecting before the write lets the newly chosen drive act on it: 0xB0 picks slot 1, 0xA0
    // slot 0.
    if (reg == kDriveHead) {
        Select((value & 0x10) != 0 ? 1 : 0);
    }
    WriteSlots(reg, value);
}

void IdeChannel::WriteDeviceControl(BYTE value) {
    // Interrupts are never used, so nIEN is free; a software reset through this register is
    // nothing this drive model answers.
    if ((value & kSoftwareReset) != 0) {
        context_.Violate("software reset through the device control register");
    }
}

WORD IdeChannel::ReadData() {
    return selected_ != nullptr ? selected_->ReadData()
                                : static_cast<WORD>(floatingBus_ | (floatingBus_ << 8));
}

void IdeChannel::WriteData(WORD value) {
    if (selected_ != nullptr) {
        selected_->WriteData(value);
    }
}

}  // namespace km7::sim
