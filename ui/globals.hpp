// Program-wide state set up by the command line and shared by every part of the program.
#pragma once

#include "platform/types.hpp"

namespace km7 {

extern BYTE _bMode;  // position 1-4 from the command line, or where the drive was found
extern BYTE _force;  // 1: the command line named the position
// 64 KB windows one erase covers: each window is erased just before it is written.
inline constexpr BYTE _bFileCnt = 1;
extern const char* _pcFName;          // the image's file name (with --read, the save's)
extern const char* _pcSaveFName;      // the file the chip is saved to, or empty
extern const char* _pcChannelOption;  // the run's --channel ports as km7 takes them, or empty
extern BYTE _fgReadCmd;               // 1: --read: the chip is saved and nothing is written
// 1: --verify: the chip is compared with the image, and nothing is written.
extern BYTE _fgVerifyCmd;

// Every global of this folder back to its start value (between in-process runs).
void ResetUiState();

}  // namespace km7
