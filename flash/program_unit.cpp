#include "flash/program_unit.hpp"

#include "flash/chip_commands.hpp"
#include "flash/chip_state.hpp"
#include "flash/chip_table.hpp"
#include "flash/flash_access.hpp"
#include "image/image_state.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"

namespace km7 {

namespace {

constexpr BYTE kUnitRetries = 10;  // repetitions per call: eleven attempts in all
constexpr WORD kPageSettleDelayMs = 5;

// Drive select, A19-A17 of the unit, and a fresh sum: the start of every attempt.
void StartAttempt(FlashBus& bus, ChipState& chip, DWORD dAddr1) {
    bus.SelectBlock(dAddr1);
    chip._wSecSum = 0;
}

// One byte programmed: its command, the program cycle, and the polls until bit 6 stops
// toggling; then the byte the chip holds. 0 when the command failed or the chip did not finish
// within the bound, which marks it stuck.
BYTE fgProgramByte(FlashBus& bus, ChipState& chip, DWORD dAddr, BYTE b, BYTE* pbRWData) {
    if (!fgFlashCmd(bus, FLASH_CMD_PROGRAM)) {
        return 0;
    }
    const eByteQuirk eQuirk = chip.Row().traits.eQuirk;
    BYTE bCur = bus.bProgramByte(dAddr, b, eQuirk == BYTE_STATUS_READ ? 1 : 0);
    if (eQuirk == BYTE_EXTRA_POLL) {
        bCur = bus.bPollByte(dAddr);
    }
    const BYTE fgDone = fgToggleStops(&chip._fgChipStuck, bCur, NowMicros(),
                                      kProgramToggleLimitMicros, [&bus, dAddr](BYTE* pbData) {
                                          *pbData = bus.bPollByte(dAddr);
                                          return BYTE{1};
                                      });
    if (!fgDone) {
        return 0;
    }
    *pbRWData = bus.bHeldByte();
    return 1;
}

// One program command per byte; 0xFF bytes are already erased and cost nothing.
BYTE fgProgramBytes(FlashBus& bus, ChipState& chip, ImageState& image, DWORD dAddr1) {
    BankCursor& cursor = image.cursor;
    const BYTE* pbBank = image._ppbWBuf[cursor._bWBank];
    BYTE bRtyCnt = 0;
    WORD wBufIdx = cursor._wWIdx;
    DWORD dAddr = dAddr1;
    StartAttempt(bus, chip, dAddr1);
    for (WORD wCnt = 0; wCnt < chip._wWRITE_SEC_SIZE;) {
        const BYTE b = pbBank[wBufIdx];
        if (b != 0xFF) {
            BYTE bRWData = 0;
            if (!fgProgramByte(bus, chip, dAddr, b, &bRWData)) {
                return 0;
            }
            if (bRWData != b) {
                if (bRtyCnt == kUnitRetries) {
                    return 0;
                }
                ++bRtyCnt;
                continue;  // the same byte again
            }
        }
        chip._wSecSum += b;
        ++wBufIdx;
        ++wCnt;
        ++dAddr;
    }
    cursor._wWIdx = wBufIdx;
    return 1;
}

// Loads one page after a program command; the chip erases and programs it as a whole.
BYTE fgLoadPage(FlashBus& bus, ChipState& chip, const ImageState& image, DWORD dAddr1) {
    if (!fgFlashCmd(bus, FLASH_CMD_PROGRAM)) {
        return 0;
    }
    const BYTE* pbImage = image._ppbWBuf[image.cursor._bWBank] + image.cursor._wWIdx;
    for (WORD wCnt = 0; wCnt < chip._wWRITE_SEC_SIZE; ++wCnt) {
        if (!bus.fgWriteByte(dAddr1 + wCnt, pbImage[wCnt])) {
            return 0;
        }
        chip._wSecSum += pbImage[wCnt];
    }
    return 1;
}

BYTE fgWritePage(FlashBus& bus, ChipState& chip, ImageState& image, DWORD dAddr1) {
    BankCursor& cursor = image.cursor;
    const WORD wUnit = chip._wWRITE_SEC_SIZE;
    const DWORD dLast = dAddr1 + wUnit - 1;
    const BYTE bLastImage = image._ppbWBuf[cursor._bWBank][cursor._wWIdx + wUnit - 1];
    BYTE bRtyCnt = 0;
    for (;;) {
        StartAttempt(bus, chip, dAddr1);
        if (!fgLoadPage(bus, chip, image, dAddr1)) {
            return 0;
        }
        // The page has settled once its last byte reads the same twice and equals the image.
        BYTE bTmp1 = 0;
        if (!bus.fgReadByte(dLast, &bTmp1)) {
            return 0;
        }
        delay(kPageSettleDelayMs);
        BYTE fgSettled = 0;
        for (WORD wCnt = 0; wCnt < kPageSettlePolls && !fgSettled; ++wCnt) {
            const BYTE bTmp2 = bus.bReadAgain(dLast);
            fgSettled = bTmp2 == bTmp1 && bus.bHeldByte() == bLastImage;
            bTmp1 = bTmp2;
        }
        if (fgSettled && fgVerifyFlash(bus, image, dAddr1, wUnit)) {
            cursor._wWIdx = static_cast<WORD>(cursor._wWIdx + wUnit);
            return 1;
        }
        if (bRtyCnt == kUnitRetries) {
            return 0;
        }
        ++bRtyCnt;
        if (fgSettled) {
            cprintf("www fail %d \n", bRtyCnt);
        }
    }
}

}  // namespace

BYTE fgSProgramFlash(FlashBus& bus, ChipState& chip, ImageState& image, DWORD dAddr) {
    // A unit of 0 bytes (no chip identified) or one outside the loaded bank is refused.
    if (!fgRangeInBank(image, chip._wWRITE_SEC_SIZE)) {
        return 0;
    }
    if (chip._eWrtMd != WRT_JEDEC && chip._eWrtMd != WRT_ATMEL) {
        return 0;
    }
    const BYTE fgDone = chip._eWrtMd == WRT_JEDEC ? fgProgramBytes(bus, chip, image, dAddr)
                                                  : fgWritePage(bus, chip, image, dAddr);
    chip.RecordWriteUnit(dAddr, fgDone);
    return fgDone;
}

}  // namespace km7
