// JEDEC software command cycles, the toggle-bit wait of embedded erase, and identification.
#pragma once

#include <cstdint>

#include "platform/types.hpp"

namespace km7 {

inline constexpr BYTE FLASH_CMD_ID = 0x90;
inline constexpr BYTE FLASH_CMD_READ = 0xF0;
inline constexpr BYTE FLASH_CMD_ERASE_SETUP = 0x80;
inline constexpr BYTE FLASH_CMD_CHIP_ERASE = 0x10;
inline constexpr BYTE FLASH_CMD_SECTOR_ERASE = 0x30;
inline constexpr BYTE FLASH_CMD_SECTOR_ERASE_ALT = 0x50;
inline constexpr BYTE FLASH_CMD_PROGRAM = 0xA0;

// The longest an embedded erase may keep the toggle bit going: a chip erase of an old 5 V part
// takes tens of seconds, so a minute is well beyond any healthy chip.
inline constexpr std::uint64_t kEraseToggleLimitMicros = 60'000'000;

BYTE fgFlashCmd(BYTE bCmd);
BYTE fgFlashErsCmd(DWORD dAddr, BYTE bCmd);
// 1 once bit 6 of two successive reads at address 0 agrees; 0 when a read failed or the bit
// still toggles after kEraseToggleLimitMicros.
BYTE fgWaitToggle();
// 1 when identification ran to its end (matched or end row); 0 when a command or read failed.
BYTE fgIdentifyFlash();

}  // namespace km7
