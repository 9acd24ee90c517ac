// The chip's byte cycles carried by the drive's flash mode: each one the register steps of
// flash byte access at the channel and drive select that discovery chose.
#pragma once

#include "flash/flash_bus.hpp"
#include "platform/ide_channel.hpp"

namespace km7 {

class DriveFlashBus final : public FlashBus {
public:
    explicit DriveFlashBus(const DrivePosition& position) : position_(position) {}

    void SelectBlock(DWORD dAddr) override;
    BYTE fgReadByte(DWORD dAddr, BYTE* pbData) override;
    BYTE fgWriteByte(DWORD dAddr, BYTE bData) override;
    BYTE bReadAgain(DWORD dAddr) override;
    BYTE bProgramByte(DWORD dAddr, BYTE bData, BYTE fgStatusRead) override;
    BYTE bPollByte(DWORD dAddr) override;
    BYTE bHeldByte() override;

private:
    const DrivePosition position_;  // a copy: one load less on every byte cycle
};

}  // namespace km7
