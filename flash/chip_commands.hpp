// JEDEC software command cycles, the toggle-bit wait of embedded operations, and
// identification, all as byte cycles on the chip's bus.
#pragma once

#include <cstdint>

#include "flash/flash_bus.hpp"
#include "platform/clock.hpp"
#include "platform/types.hpp"

namespace km7 {

struct ChipState;

inline constexpr BYTE FLASH_CMD_ID = 0x90;
inline constexpr BYTE FLASH_CMD_READ = 0xF0;
inline constexpr BYTE FLASH_CMD_ERASE_SETUP = 0x80;
inline constexpr BYTE FLASH_CMD_CHIP_ERASE = 0x10;
inline constexpr BYTE FLASH_CMD_SECTOR_ERASE = 0x30;
inline constexpr BYTE FLASH_CMD_SECTOR_ERASE_ALT = 0x50;
inline constexpr BYTE FLASH_CMD_PROGRAM = 0xA0;

// Where a command's own cycle goes (A16 = 0): the first unlock address.
inline constexpr WORD kCommandAddr = 0x5555;

// The unlock cycles, then bCmd to 0x5555.
BYTE fgFlashCmd(FlashBus& bus, BYTE bCmd);
// The unlock cycles, then bCmd to dAddr (an erase confirm at the sector to erase).
BYTE fgFlashErsCmd(FlashBus& bus, DWORD dAddr, BYTE bCmd);

// While an embedded operation runs, every read flips bit 6: reads bytes with fgNextByte
// (BYTE(BYTE*), 0 when the read failed) until one agrees with the byte before it on bit 6,
// starting from bPrev. 1 then; 0 when a read failed, or when the bit still toggles
// qwLimitMicros after qwStart (the bound of the operation waited for), which also marks the
// chip stuck.
template <typename NextByte>
BYTE fgToggleStops(BYTE* pfgChipStuck, BYTE bPrev, std::uint64_t qwStart,
                   std::uint64_t qwLimitMicros, NextByte fgNextByte) {
    for (;;) {
        BYTE bCur = 0;
        if (!fgNextByte(&bCur)) {
            return 0;
        }
        if (((bPrev ^ bCur) & 0x40) == 0) {
            return 1;
        }
        if (NowMicros() - qwStart > qwLimitMicros) {
            *pfgChipStuck = 1;
            return 0;
        }
        bPrev = bCur;
    }
}

// The end of an embedded erase: toggle stops in the bytes read at address 0, the first one
// discarded.
BYTE fgWaitToggle(FlashBus& bus, ChipState& chip, std::uint64_t qwLimitMicros);

// Fixes chip's row, write method and write-unit size. 1 when identification ran to its end
// (matched or end row); 0 when a command or read failed.
BYTE fgIdentifyFlash(FlashBus& bus, ChipState& chip);

}  // namespace km7
