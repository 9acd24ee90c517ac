// A 16-bit word as the user types it in a setting or an option: one to four hex digits,
// with or without 0x, and nothing else (no blank, no sign, no fifth digit).
#pragma once

#include <optional>
#include <string_view>

#include "platform/types.hpp"

namespace km7 {

std::optional<WORD> ParseHexWord(std::string_view text);

}  // namespace km7
