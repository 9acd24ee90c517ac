#include "flash/program_unit.hpp"

#include "drive/discovery.hpp"
#include "drive/taskfile.hpp"
#include "driver/globals.hpp"
#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "flash/flash_access.hpp"
#include "image/banks.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/ports.hpp"

namespace km7 {

namespace {

constexpr BYTE kUnitRetries = 10;  // repetitions per call: eleven attempts in all
constexpr WORD kPageSettleDelayMs = 5;

// Drive select, A19-A17 of the unit, and a fresh sum: the start of every attempt.
void StartAttempt(DWORD dAddr1) {
    outportb(_wPort + REG_DRIVE_HEAD, _bMSSel);
    SetHighAddress(dAddr1);
    _wSecSum = 0;
}

// Polls until bit 6 stops toggling; 0 when it still toggles after the bound, which marks the
// chip as one that will not finish.
BYTE fgProgramToggleWait(BYTE bCur, BYTE bA16) {
    const std::uint64_t qwStart = NowMicros();
    for (;;) {
        const BYTE bPrev = bCur;
        bCur = bPollStep(bA16);
        if (((bPrev ^ bCur) & 0x40) == 0) {
            return 1;
        }
        if (NowMicros() - qwStart > kProgramToggleLimitMicros) {
            _fgChipStuck = 1;
            return 0;
        }
    }
}

// One program command per byte; 0xFF bytes are already erased and cost nothing.
BYTE fgProgramBytes(DWORD dAddr1) {
    const eByteQuirk eQuirk = _rManuInfo[_bFlashId].traits.eQuirk;
    const BYTE* pbBank = _ppbWBuf[_bWBank];
    BYTE bRtyCnt = 0;
    WORD wBufIdx = _wWIdx;
    DWORD dAddr = dAddr1;
    StartAttempt(dAddr1);
    for (WORD wCnt = 0; wCnt < _wWRITE_SEC_SIZE;) {
        const BYTE b = pbBank[wBufIdx];
        if (b != 0xFF) {
            if (!fgFlashCmd(FLASH_CMD_PROGRAM)) {
                return 0;
            }
            const BYTE bA16 = bA16Of(dAddr);
            // No status wait: the program step must follow the address at once.
            AddressStep(dAddr);
            if (eQuirk == BYTE_STATUS_READ) {
                inportb(_wPort + REG_STATUS);
            }
            BYTE bCur = bProgramStep(b, bA16);
            if (eQuirk == BYTE_EXTRA_POLL) {
                bCur = bPollStep(bA16);
            }
            if (!fgProgramToggleWait(bCur, bA16)) {
                return 0;
            }
            _bRWData = inportb(_wPort + REG_SECTOR_NUMBER);
            if (_bRWData != b) {
                if (bRtyCnt == kUnitRetries) {
                    return 0;
                }
                ++bRtyCnt;
                continue;  // the same byte again
            }
        }
        _wSecSum += b;
        ++wBufIdx;
        ++wCnt;
        ++dAddr;
    }
    _wWIdx = wBufIdx;
    return 1;
}

// Loads one page after a program command; the chip erases and programs it as a whole.
BYTE fgLoadPage(DWORD dAddr1) {
    if (!fgFlashCmd(FLASH_CMD_PROGRAM)) {
        return 0;
    }
    const BYTE* pbImage = _ppbWBuf[_bWBank] + _wWIdx;
    for (WORD wCnt = 0; wCnt < _wWRITE_SEC_SIZE; ++wCnt) {
        _bRWData = pbImage[wCnt];
        if (!fgFlashBWrite(dAddr1 + wCnt)) {
            return 0;
        }
        _wSecSum += _bRWData;
    }
    return 1;
}

BYTE fgWritePage(DWORD dAddr1) {
    const BYTE bA16 = bA16Of(dAddr1);
    const DWORD dLast = dAddr1 + _wWRITE_SEC_SIZE - 1;
    const BYTE bLastImage = _ppbWBuf[_bWBank][_wWIdx + _wWRITE_SEC_SIZE - 1];
    BYTE bRtyCnt = 0;
    for (;;) {
        StartAttempt(dAddr1);
        if (!fgLoadPage(dAddr1)) {
            return 0;
        }
        // The page has settled once its last byte reads the same twice and equals the image.
        AddressStep(dLast);
        if (!fgWaitFlash(STS_FLASH_READY)) {
            return 0;
        }
        BYTE bTmp1 = bReadStep(bA16);
        delay(kPageSettleDelayMs);
        BYTE fgSettled = 0;
        for (WORD wCnt = 0; wCnt < kPageSettlePolls && !fgSettled; ++wCnt) {
            const BYTE bTmp2 = bReadStep(bA16);
            fgSettled = bTmp2 == bTmp1 && inportb(_wPort + REG_SECTOR_NUMBER) == bLastImage;
            bTmp1 = bTmp2;
        }
        if (fgSettled && fgVerifyFlash(dAddr1, _wWRITE_SEC_SIZE)) {
            _wWIdx = static_cast<WORD>(_wWIdx + _wWRITE_SEC_SIZE);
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

BYTE fgSProgramFlash(DWORD dAddr) {
    // A unit of 0 bytes (no chip identified) or one outside the loaded bank is refused.
    if (!fgRangeInBank(_wWRITE_SEC_SIZE)) {
        return 0;
    }
    if (_eWrtMd == WRT_JEDEC) {
        return fgProgramBytes(dAddr);
    }
    if (_eWrtMd == WRT_ATMEL) {
        return fgWritePage(dAddr);
    }
    return 0;
}

}  // namespace km7
