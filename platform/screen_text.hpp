// The screen as UTF-8 text, row by row: the final screen when standard output is not a
// terminal, and the character part of a screen dump.
#pragma once

#include <string>

#include "platform/console.hpp"

namespace km7 {

// The 80 characters of row `y`.
std::string RowAsUtf8(const ScreenModel& screen, int y);
// 25 lines, each without its trailing blanks.
std::string FormatScreenText(const ScreenModel& screen);

}  // namespace km7
