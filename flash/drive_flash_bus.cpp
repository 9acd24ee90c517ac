/*
 * Performs each chip cycle as register steps at the one drive position copied in at construction.
 * Single reads and writes wait for the drive, while program, poll and repeat cycles run without a
 * wait.
 */
#include "flash/drive_flash_bus.hpp"

#include "drive/taskfile.hpp"
#include "flash/flash_access.hpp"
#include "platform/ports.hpp"

namespace km7 {

void DriveFlashBus::SelectBlock(DWORD dAddr) {
    outportb(position_.channel.Reg(REG_DRIVE_HEAD), position_._bMSSel);
    SetHighAddress(position_.channel, dAddr);
}

BYTE DriveFlashBus::fgReadByte(DWORD dAddr, BYTE* pbData) {
    return fgFlashBRead(position_, dAddr, pbData);
}

BYTE DriveFlashBus::fgWriteByte(DWORD dAddr, BYTE bData) {
    return fgFlashBWrite(position_, dAddr, bData);
}

// Only A16 goes out again, inside the control codes; A15-A0 stay as the last address step left
// them.
BYTE DriveFlashBus::bReadAgain(DWORD dAddr) { return bReadStep(position_.channel, bA16Of(dAddr)); }

BYTE DriveFlashBus::bProgramByte(DWORD dAddr, BYTE bData, BYTE fgStatusRead) {
    // No status wait: the program step must follow the address at once.
    AddressStep(position_.channel, dAddr);
    if (fgStatusRead) {
        inportb(position_.channel.Reg(REG_STATUS));
    }
    return bProgramStep(position_.channel, bData, bA16Of(dAddr));
}

BYTE DriveFlashBus::bPollByte(DWORD dAddr) { return bPollStep(position_.channel, bA16Of(dAddr)); }

BYTE DriveFlashBus::bHeldByte() { return inportb(position_.channel.Reg(REG_SECTOR_NUMBER)); }

}  // namespace km7
