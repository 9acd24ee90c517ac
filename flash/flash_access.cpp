/*
 * Splits a chip address over the task-file registers and moves the data byte through the sector
 * number register. A single read or write sends the address, waits until the drive is ready, then
 * runs its data step. A19-A17 are not part of that path, so SetHighAddress must have set them
 * beforehand. The compare at the end goes through FlashBus instead of the registers.
 */
#include "flash/flash_access.hpp"

#include "drive/discovery.hpp"
#include "drive/taskfile.hpp"
#include "image/image_state.hpp"
#include "platform/ports.hpp"

namespace km7 {

namespace {

void ControlCode(const IdeChannel& channel, BYTE bCode, BYTE bA16) {
    outportb(channel.Reg(REG_SECTOR_COUNT), bCode | bA16);
}

// The two codes of a read or poll step, then the byte the drive latched from the chip.
BYTE FetchStep(const IdeChannel& channel, BYTE bFirst, BYTE bSecond, BYTE bA16) {
    ControlCode(channel, bFirst, bA16);
    ControlCode(channel, bSecond, bA16);
    return inportb(channel.Reg(REG_SECTOR_NUMBER));
}

}  // namespace

// Every control code here is below 0x80, so this bit can be ORed in without a clash: 0x1C345 gives
// 0x80, 0x2C345 gives 0x00.
BYTE bA16Of(DWORD dAddr) { return ((dAddr >> 16) & 1) != 0 ? 0x80 : 0x00; }

void SetHighAddress(const IdeChannel& channel, DWORD dAddr) {
    // For example 0x60000 to 0x7FFFF all give 3, one value per 128 KB block.
    outportb(channel.Reg(REG_FEATURES), static_cast<BYTE>((dAddr >> 17) & 7));
}

void AddressStep(const IdeChannel& channel, DWORD dAddr) {
    ControlCode(channel, FC_ADDRESS, bA16Of(dAddr));
    outportb(channel.Reg(REG_CYL_HIGH), static_cast<BYTE>((dAddr >> 8) & 0xFF));
    outportb(channel.Reg(REG_CYL_LOW), static_cast<BYTE>(dAddr & 0xFF));
}

BYTE bReadStep(const IdeChannel& channel, BYTE bA16) {
    return FetchStep(channel, FC_READ_1, FC_READ_2, bA16);
}

void WriteStep(const IdeChannel& channel, BYTE bData, BYTE bA16) {
    outportb(channel.Reg(REG_SECTOR_NUMBER), bData);
    ControlCode(channel, FC_WRITE_1, bA16);
    ControlCode(channel, FC_WRITE_2, bA16);
    ControlCode(channel, FC_WRITE_3, bA16);
}

BYTE bPollStep(const IdeChannel& channel, BYTE bA16) {
    return FetchStep(channel, FC_POLL_1, FC_POLL_2, bA16);
}

BYTE bProgramStep(const IdeChannel& channel, BYTE bData, BYTE bA16) {
    // A write step whose closing code is a poll: the chip starts programming and the drive
    // hands back the first status byte at once.
    outportb(channel.Reg(REG_SECTOR_NUMBER), bData);
    ControlCode(channel, FC_WRITE_1, bA16);
    ControlCode(channel, FC_WRITE_2, bA16);
    return bPollStep(channel, bA16);
}

BYTE fgRangeInBank(const ImageState& image, WORD wLen) {
    const BankCursor& cursor = image.cursor;
    // The bank number is checked before it indexes the buffer array. A length of 0 is refused, so
    // comparing nothing counts as a failure.
    return wLen >= 1 && cursor._bWBank < kBankCount && image._ppbWBuf[cursor._bWBank] != nullptr &&
                   DWORD{cursor._wWIdx} + wLen <= kBankSize
               ? 1
               : 0;
}

BYTE fgFlashBRead(const DrivePosition& position, DWORD dAddr, BYTE* pbRWData) {
    const IdeChannel& channel = position.channel;
    AddressStep(channel, dAddr);
    // When this wait fails, *pbRWData keeps its old value.
    if (!fgWaitFlash(position, STS_FLASH_READY)) {
        return 0;
    }
    *pbRWData = bReadStep(channel, bA16Of(dAddr));
    return 1;
}

BYTE fgFlashBWrite(const DrivePosition& position, DWORD dAddr, BYTE bRWData) {
    const IdeChannel& channel = position.channel;
    AddressStep(channel, dAddr);
    if (!fgWaitFlash(position, STS_FLASH_READY)) {
        return 0;
    }
    // No wait after the write: the wait of the next access paces the drive.
    WriteStep(channel, bRWData, bA16Of(dAddr));
    return 1;
}

// Selects no block itself: the range must stay within the 128 KB block already selected, since
// each read sends only A16-A0.
BYTE fgVerifyFlash(FlashBus& bus, const ImageState& image, DWORD dAddr, WORD wLen) {
    if (!fgRangeInBank(image, wLen)) {
        return 0;
    }
    const BYTE* pbImage = image._ppbWBuf[image.cursor._bWBank] + image.cursor._wWIdx;
    for (WORD wCnt = 0; wCnt < wLen; ++wCnt) {
        BYTE bData = 0;
        if (!bus.fgReadByte(dAddr + wCnt, &bData) || bData != pbImage[wCnt]) {
            return 0;
        }
    }
    return 1;
}

}  // namespace km7
