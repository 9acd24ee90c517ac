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

BYTE fgFlashCmd(BYTE bCmd);
BYTE fgFlashErsCmd(DWORD dAddr, BYTE bCmd);
// 1 once bit 6 of two successive reads at address 0 agrees; 0 when a read failed, or when the
// bit still toggles after qwLimitMicros (the bound of the erase waited for), which also sets
// _fgChipStuck.
BYTE fgWaitToggle(std::uint64_t qwLimitMicros);
// 1 when identification ran to its end (matched or end row); 0 when a command or read failed.
BYTE fgIdentifyFlash();

}  // namespace km7
