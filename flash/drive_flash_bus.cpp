#include "flash/drive_flash_bus.hpp"

#include "drive/taskfile.hpp"
#include "driver/globals.hpp"
#include "flash/flash_access.hpp"
#include "platform/ports.hpp"

namespace km7 {

void DriveFlashBus::SelectBlock(DWORD dAddr) {
    outportb(_wPort + REG_DRIVE_HEAD, _bMSSel);
    SetHighAddress(dAddr);
}

BYTE DriveFlashBus::fgReadByte(DWORD dAddr, BYTE* pbData) { return fgFlashBRead(dAddr, pbData); }

BYTE DriveFlashBus::fgWriteByte(DWORD dAddr, BYTE bData) { return fgFlashBWrite(dAddr, bData); }

BYTE DriveFlashBus::bReadAgain(DWORD dAddr) { return bReadStep(bA16Of(dAddr)); }

BYTE DriveFlashBus::bProgramByte(DWORD dAddr, BYTE bData, BYTE fgStatusRead) {
    // No status wait: the program step must follow the address at once.
    AddressStep(dAddr);
    if (fgStatusRead) {
        inportb(_wPort + REG_STATUS);
    }
    return bProgramStep(bData, bA16Of(dAddr));
}

BYTE DriveFlashBus::bPollByte(DWORD dAddr) { return bPollStep(bA16Of(dAddr)); }

BYTE DriveFlashBus::bHeldByte() { return inportb(_wPort + REG_SECTOR_NUMBER); }

}  // namespace km7
