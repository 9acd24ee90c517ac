#include "flash/chip_commands.hpp"

#include "flash/flash_access.hpp"
#include "flash/operation_bounds.hpp"
#include "platform/clock.hpp"

namespace km7 {

BYTE fgFlashCmd(BYTE bCmd) {
    // Unlock cycles at the fixed JEDEC addresses (A16 = 0), then the command itself.
    static constexpr BYTE pbUData[2] = {0xAA, 0x55};
    static constexpr WORD pwUAddr[3] = {0x5555, 0x2AAA, 0x5555};
    for (int i = 0; i < 2; ++i) {
        _bRWData = pbUData[i];
        if (!fgFlashBWrite(pwUAddr[i])) {
            return 0;
        }
    }
    _bRWData = bCmd;
    return fgFlashBWrite(pwUAddr[2]);
}

BYTE fgFlashErsCmd(DWORD dAddr, BYTE bCmd) {
    // The erase-confirm series: the two unlock cycles, then the code at the sector to erase.
    static constexpr BYTE pbUData[2] = {0xAA, 0x55};
    static constexpr WORD pwUAddr[2] = {0x5555, 0x2AAA};
    for (int i = 0; i < 2; ++i) {
        _bRWData = pbUData[i];
        if (!fgFlashBWrite(pwUAddr[i])) {
            return 0;
        }
    }
    _bRWData = bCmd;
    return fgFlashBWrite(dAddr);
}

BYTE fgWaitToggle(std::uint64_t qwLimitMicros) {
    // While an embedded erase runs, every read flips bit 6; two reads that agree end it.
    const std::uint64_t qwStart = NowMicros();
    if (!fgFlashBRead(0) || !fgFlashBRead(0)) {
        return 0;
    }
    BYTE bPrev = _bRWData;
    for (;;) {
        if (!fgFlashBRead(0)) {
            return 0;
        }
        if (((bPrev ^ _bRWData) & 0x40) == 0) {
            return 1;
        }
        if (NowMicros() - qwStart > qwLimitMicros) {
            _fgChipStuck = 1;
            return 0;
        }
        bPrev = _bRWData;
    }
}

}  // namespace km7
