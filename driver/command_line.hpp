// The command line "km7 <FILENAME> [IDE port] [B]" and the usage text.
#pragma once

#include "platform/types.hpp"

namespace km7 {

inline constexpr const char* kVersion = "Ver 1.01";

// Program options in front of the described arguments: "--backup NAME" saves the chip to
// NAME.KBN before the update erases anything; "--read NAME [IDE port]" saves it and does
// nothing else. NAME is upper-cased and ".KBN" appended, as the image's name is.
extern char* _pcSaveFName;  // the file the chip is saved to, or empty
extern BYTE _fgReadCmd;     // 1: --read, the chip is saved and not written

// 1: arguments accepted and the globals set; 0: show the usage text.
BYTE fgChkUsage(int iArgc, char** ppcArgv);
// The image file and the four image banks to empty.
void InitVar();
void ShowUsage();
// No save option: the state before any command line.
void ResetSaveOption();

}  // namespace km7
