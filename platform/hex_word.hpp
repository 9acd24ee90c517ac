// A 16-bit word as the user types it in a setting or an option: one to four hex digits,
// with or without 0x, and nothing else (no blank, no sign, no fifth digit); and a number as
// km7 shows one, in upper-case hex.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.hpp"

namespace km7 {

std::optional<WORD> ParseHexWord(std::string_view text);

// `value` in upper-case hex digits without 0x, at least `digits` of them ("1F0"; "01F0" for
// four).
std::string HexDigits(unsigned value, int digits = 1);

}  // namespace km7
