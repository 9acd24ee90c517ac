// Code page 437, the character set of the PC text console, as Unicode: the box-drawing lines,
// blocks and symbols the screen is built from, so that a terminal or a text file shows them.
#pragma once

#include <string>

#include "platform/types.hpp"

namespace km7 {

// The Unicode character that shows code `ch`. Code 0 shows as a blank, as on the console.
char32_t Cp437ToUnicode(BYTE ch);
// The code that shows as `codePoint`; -1 when code page 437 has none. A blank reads as 32.
int Cp437FromUnicode(char32_t codePoint);
// Appends code `ch` as UTF-8.
void AppendCp437AsUtf8(std::string& out, BYTE ch);

}  // namespace km7
