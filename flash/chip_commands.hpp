// JEDEC software command cycles, the toggle-bit wait of embedded erase, and identification.
#pragma once

#include "platform/types.hpp"

namespace km7 {

inline constexpr BYTE FLASH_CMD_ID = 0x90;
inline constexpr BYTE FLASH_CMD_READ = 0xF0;
inline constexpr BYTE FLASH_CMD_ERASE_SETUP = 0x80;
inline constexpr BYTE FLASH_CMD_CHIP_ERASE = 0x10;
inline constexpr BYTE FLASH_CMD_SECTOR_ERASE = 0x30;
inline constexpr BYTE FLASH_CMD_SECTOR_ERASE_ALT = 0x50;
inline constexpr BYTE FLASH_CMD_PROGRAM = 0xA0;

BYTE fgFlashCmd(BYTE bCmd);
BYTE fgFlashErsCmd(DWORD dAddr, BYTE bCmd);
BYTE fgWaitToggle();
BYTE fgIdentifyFlash();

}  // namespace km7
