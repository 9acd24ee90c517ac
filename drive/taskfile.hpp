// Task-file registers, as offsets from the base of the channel's command block (the alternate
// status is the channel's control port), and the status bits tested.
#pragma once

#include "platform/ide_channel.hpp"
#include "platform/types.hpp"

namespace km7 {

inline constexpr WORD REG_DATA = 0;          // 16-bit packet words out, data in
inline constexpr WORD REG_FEATURES = 1;      // write; read: error
inline constexpr WORD REG_SECTOR_COUNT = 2;  // ATAPI: interrupt reason
inline constexpr WORD REG_SECTOR_NUMBER = 3;
inline constexpr WORD REG_CYL_LOW = 4;   // ATAPI: byte count low
inline constexpr WORD REG_CYL_HIGH = 5;  // ATAPI: byte count high
inline constexpr WORD REG_DRIVE_HEAD = 6;
inline constexpr WORD REG_STATUS = 7;  // read: status; write: command
inline constexpr WORD REG_COMMAND = 7;

inline constexpr BYTE STS_BSY = 0x80;
inline constexpr BYTE STS_DRQ = 0x08;
inline constexpr BYTE STS_ERR = 0x01;
// In flash mode the status reads exactly this whenever the drive is ready for the next step.
inline constexpr BYTE STS_FLASH_READY = 0x70;

inline constexpr BYTE CMD_DEVICE_RESET = 0x08;
inline constexpr BYTE CMD_PACKET = 0xA0;
inline constexpr BYTE CMD_FLASH_ENTRY = 0x80;
inline constexpr BYTE CMD_FLASH_LEAVE = 0x81;

}  // namespace km7
