// The image banks: a 64 KB window in two 32 KB blocks, offsets 0-32767 in bank 0 and the rest
// in bank 1. Bytes the image does not supply are 0xFF, the erased state of flash.
#pragma once

#include "platform/types.hpp"

namespace km7 {

struct ImageState;

inline constexpr DWORD kBankSize = 0x8000;
inline constexpr DWORD kWindowSize = 0x10000;
// Every image is written, and compared, from the chip's first byte on.
inline constexpr DWORD kImageStartAddr = 0;

inline constexpr int kBankCount = 4;
// Flash addresses have 20 bits: no chip holds more than 16 windows of 64 KB.
inline constexpr int kMaxImageWindows = 16;
inline constexpr int kCheckedBankCount = 2 * kMaxImageWindows;
// 64 KB windows one erase covers: each window is erased just before it is written.
inline constexpr BYTE _bFileCnt = 1;

// Where the readers and the write stand in the loaded window.
struct BankCursor {
    BYTE _bWBank = 0;  // current bank, 0-3
    WORD _wWIdx = 0;   // current index in the current bank
};

// Allocates entry `bank` of image._ppbWBuf and fills it with 0xFF; ImageFault(image, ERR_ALLOC)
// when memory is short.
void AllocBank(ImageState& image, BYTE bank);
// Releases every allocated bank of image._ppbWBuf and sets its entry back to empty.
void ReleaseBanks(ImageState& image);

}  // namespace km7
