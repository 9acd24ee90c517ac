#include "flash/flash_access.hpp"

#include "drive/discovery.hpp"
#include "drive/taskfile.hpp"
#include "driver/globals.hpp"
#include "image/banks.hpp"
#include "platform/ports.hpp"

namespace km7 {

namespace {

void ControlCode(BYTE bCode, BYTE bA16) { outportb(_wPort + REG_SECTOR_COUNT, bCode | bA16); }

}  // namespace

BYTE bA16Of(DWORD dAddr) { return ((dAddr >> 16) & 1) != 0 ? 0x80 : 0x00; }

void SetHighAddress(DWORD dAddr) {
    outportb(_wPort + REG_FEATURES, static_cast<BYTE>((dAddr >> 17) & 7));
}

void AddressStep(DWORD dAddr) {
    ControlCode(FC_ADDRESS, bA16Of(dAddr));
    outportb(_wPort + REG_CYL_HIGH, static_cast<BYTE>((dAddr >> 8) & 0xFF));
    outportb(_wPort + REG_CYL_LOW, static_cast<BYTE>(dAddr & 0xFF));
}

BYTE bReadStep(BYTE bA16) {
    ControlCode(FC_READ_1, bA16);
    ControlCode(FC_READ_2, bA16);
    return inportb(_wPort + REG_SECTOR_NUMBER);
}

void WriteStep(BYTE bData, BYTE bA16) {
    outportb(_wPort + REG_SECTOR_NUMBER, bData);
    ControlCode(FC_WRITE_1, bA16);
    ControlCode(FC_WRITE_2, bA16);
    ControlCode(FC_WRITE_3, bA16);
}

BYTE bPollStep(BYTE bA16) {
    ControlCode(FC_POLL_1, bA16);
    ControlCode(FC_POLL_2, bA16);
    return inportb(_wPort + REG_SECTOR_NUMBER);
}

BYTE bProgramStep(BYTE bData, BYTE bA16) {
    // A write step whose closing code is a poll: the chip starts programming and the drive
    // hands back the first status byte at once.
    outportb(_wPort + REG_SECTOR_NUMBER, bData);
    ControlCode(FC_WRITE_1, bA16);
    ControlCode(FC_WRITE_2, bA16);
    return bPollStep(bA16);
}

BYTE fgRangeInBank(WORD wLen) {
    return wLen >= 1 && _bWBank < kBankCount && _ppbWBuf[_bWBank] != nullptr &&
                   DWORD{_wWIdx} + wLen <= kBankSize
               ? 1
               : 0;
}

BYTE fgFlashBRead(DWORD dAddr, BYTE* pbRWData) {
    AddressStep(dAddr);
    if (!fgWaitFlash(STS_FLASH_READY)) {
        return 0;
    }
    *pbRWData = bReadStep(bA16Of(dAddr));
    return 1;
}

BYTE fgFlashBWrite(DWORD dAddr, BYTE bRWData) {
    AddressStep(dAddr);
    if (!fgWaitFlash(STS_FLASH_READY)) {
        return 0;
    }
    // No wait after the write: the wait of the next access paces the drive.
    WriteStep(bRWData, bA16Of(dAddr));
    return 1;
}

BYTE fgVerifyFlash(FlashBus& bus, DWORD dAddr, WORD wLen) {
    if (!fgRangeInBank(wLen)) {
        return 0;
    }
    const BYTE* pbImage = _ppbWBuf[_bWBank] + _wWIdx;
    for (WORD wCnt = 0; wCnt < wLen; ++wCnt) {
        BYTE bData = 0;
        if (!bus.fgReadByte(dAddr + wCnt, &bData) || bData != pbImage[wCnt]) {
            return 0;
        }
    }
    return 1;
}

}  // namespace km7
