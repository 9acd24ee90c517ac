// Flash-mode byte access through the task-file registers: the address, read, write, poll and
// program steps, the single-byte read and write built on them, and the range compare.
// Address bits: A7-A0 cylinder low, A15-A8 cylinder high, A16 bit 7 of every control code
// written to the sector count register, A19-A17 the features register (block operations only).
#pragma once

#include "flash/flash_bus.hpp"
#include "image/image_state.hpp"
#include "platform/ide_channel.hpp"
#include "platform/types.hpp"

namespace km7 {

// Control codes of the sector count register (bit 7 carries A16).
inline constexpr BYTE FC_ADDRESS = 0x15;
inline constexpr BYTE FC_READ_1 = 0x20;
inline constexpr BYTE FC_READ_2 = 0x08;
inline constexpr BYTE FC_WRITE_1 = 0x60;
inline constexpr BYTE FC_WRITE_2 = 0x42;
inline constexpr BYTE FC_WRITE_3 = 0x01;
inline constexpr BYTE FC_POLL_1 = 0x05;
inline constexpr BYTE FC_POLL_2 = 0x08;

// A16 of dAddr as control-code bit 7 (0x00 or 0x80).
BYTE bA16Of(DWORD dAddr);
// Features register = A19-A17 of dAddr.
void SetHighAddress(const IdeChannel& channel, DWORD dAddr);
void AddressStep(const IdeChannel& channel, DWORD dAddr);
BYTE bReadStep(const IdeChannel& channel, BYTE bA16);
void WriteStep(const IdeChannel& channel, BYTE bData, BYTE bA16);
BYTE bPollStep(const IdeChannel& channel, BYTE bA16);
// A write step whose last code is a poll step: the first byte polled while programming.
BYTE bProgramStep(const IdeChannel& channel, BYTE bData, BYTE bA16);

// 1 when wLen bytes from image.cursor._wWIdx on lie inside the allocated bank
// image.cursor._bWBank (wLen at least 1).
BYTE fgRangeInBank(const ImageState& image, WORD wLen);

// The flash byte at dAddr into *pbRWData; bRWData to the flash at dAddr. 0 when the drive did
// not get ready for the data step.
BYTE fgFlashBRead(const DrivePosition& position, DWORD dAddr, BYTE* pbRWData);
BYTE fgFlashBWrite(const DrivePosition& position, DWORD dAddr, BYTE bRWData);
// 1 when the wLen bytes from dAddr on read as the image bank image.cursor._bWBank from
// image.cursor._wWIdx on; 0 at the first difference, or when a read failed.
BYTE fgVerifyFlash(FlashBus& bus, const ImageState& image, DWORD dAddr, WORD wLen);

}  // namespace km7
