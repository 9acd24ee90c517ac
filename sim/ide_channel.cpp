#include "sim/ide_channel.hpp"

namespace km7::sim {
namespace {

constexpr BYTE kDeviceBit = 0x10;
constexpr BYTE kSoftwareReset = 0x04;

}  // namespace

IdeChannel::IdeChannel(SimContext& context, BYTE floatingBus, int firstPosition)
    : context_(context), floatingBus_(floatingBus), firstPosition_(firstPosition) {}

BYTE IdeChannel::Read(int reg) {
    const bool status = reg == kCommand || reg == kAltStatus;
    if (status && context_.faults.StrikeBusy(firstPosition_ + selected_)) {
        return 0xFF;
    }
    AtapiDrive* drive = Selected();
    return drive != nullptr ? drive->Read(reg) : floatingBus_;
}

void IdeChannel::Write(int reg, BYTE value) {
    if (reg == kAltStatus) {
        // Device control: interrupts are never used, so nIEN is free; a software reset
        // through this register is nothing this drive model answers.
        if ((value & kSoftwareReset) != 0) {
            context_.Violate("software reset through the device control register");
        }
        return;
    }
    if (reg == kDriveHead) {
        selected_ = (value & kDeviceBit) != 0 ? 1 : 0;
    }
    for (int slot = 0; slot < 2; ++slot) {
        AtapiDrive* drive = drives_[static_cast<std::size_t>(slot)];
        if (drive == nullptr) {
            continue;
        }
        const bool selected = slot == selected_;
        if (reg == kCommand && selected && context_.faults.StrikeBusy(firstPosition_ + slot)) {
            continue;  // a drive that stays busy takes no command
        }
        drive->Write(reg, value, selected);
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
