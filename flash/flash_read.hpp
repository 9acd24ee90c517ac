// Reading a range of the flash chip: the block form of the single-byte read, for saving the
// chip's contents.
#pragma once

#include "platform/ide_channel.hpp"
#include "platform/types.hpp"

namespace km7 {

// The flash is read in 128 KB blocks: the size that one value of A19-A17 reaches.
inline constexpr DWORD kFlashReadBlock = 0x20000;

// Reads wLen bytes from dAddr on into pbData, each with fgFlashBRead. Like the other block
// operations it writes A19-A17 of dAddr to the features register once, at its start, so the
// range must lie within one 128 KB block. 1 when done, 0 when a read failed.
BYTE fgFlashRead(const DrivePosition& position, DWORD dAddr, BYTE* pbData, WORD wLen);

}  // namespace km7
