// The command line "km7 <FILENAME> [IDE port] [B]" and the usage text.
#pragma once

#include "platform/types.hpp"

namespace km7 {

inline constexpr const char* kVersion = "Ver 1.01";

// 1: arguments accepted and the globals set; 0: show the usage text.
BYTE fgChkUsage(int iArgc, char** ppcArgv);
// The image file and the four image banks to empty.
void InitVar();
void ShowUsage();

}  // namespace km7
