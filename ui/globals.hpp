// Program-wide image state shared by every part of the program: the file type the command line
// gave, the open image file and the banks; the rest of what the command line asks for stays in
// the run's request.
// Whoever closes the image file or releases an image bank sets its global back to empty, so
// that the fatal-error exit can tidy up at any moment without doing anything twice.
#pragma once

#include "platform/files.hpp"
#include "platform/types.hpp"

namespace km7 {

inline constexpr int kBankCount = 4;
// Flash addresses have 20 bits: no chip holds more than 16 windows of 64 KB.
inline constexpr int kMaxImageWindows = 16;
inline constexpr int kCheckedBankCount = 2 * kMaxImageWindows;

extern BYTE _fgHexFile;  // 1 HEX image, 0 binary image
// 64 KB windows one erase covers: each window is erased just before it is written.
inline constexpr BYTE _bFileCnt = 1;
extern KFILE* _fIn;                 // the open image file, or empty
extern BYTE* _ppbWBuf[kBankCount];  // the image banks; entries 2 and 3 stay empty
// The image as the check read it before the drive was touched: window k in entries 2k and
// 2k + 1. Kept for the run, so that every window written and the flash read back after the
// last one can be compared with it.
extern BYTE* _ppbChkBuf[kCheckedBankCount];

// Every global of this folder back to its start value (between in-process runs).
void ResetUiState();

}  // namespace km7
