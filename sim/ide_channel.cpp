#include "sim/ide_channel.hpp"

namespace km7::sim {
namespace {

constexpr BYTE kSoftwareReset = 0x04;

}  // namespace

IdeChannel::IdeChannel(SimContext& context, BYTE floatingBus, int firstPosition)
    : context_(context), floatingBus_(floatingBus), firstPosition_(firstPosition) {
    Reselect();
}

void IdeChannel::WriteControl(int reg, BYTE value) {
    if (reg == kAltStatus) {
        WriteDeviceControl(value);
        return;
    }
    if (reg == kDriveHead) {
        selected_ = (value & 0x10) != 0 ? 1 : 0;
        Reselect();
    }
    if (soleDrive_ == nullptr) {
        WriteEach(reg, value);
        return;
    }
    if (reg != kCommand || !StrikeBusy(selected_)) {
        soleDrive_->Write(reg, value, true);
    }
}

void IdeChannel::WriteDeviceControl(BYTE value) {
    // Interrupts are never used, so nIEN is free; a software reset through this register is
    // nothing this drive model answers.
    if ((value & kSoftwareReset) != 0) {
        context_.Violate("software reset through the device control register");
    }
}

void IdeChannel::WriteEach(int reg, BYTE value) {
    for (int slot = 0; slot < 2; ++slot) {
        if (AtapiDrive* drive = drives_[static_cast<std::size_t>(slot)]) {
            const bool selected = slot == selected_;
            if (reg != kCommand || !selected || !StrikeBusy(slot)) {
                drive->Write(reg, value, selected);
            }
        }
    }
}

WORD IdeChannel::ReadData() {
    AtapiDrive* drive = Selected();
    return drive != nullptr ? drive->ReadData()
                            : static_cast<WORD>(floatingBus_ | (floatingBus_ << 8));
}

void IdeChannel::WriteData(WORD value) {
    if (AtapiDrive* drive = Selected()) {
        drive->WriteData(value);
    }
}

}  // namespace km7::sim
