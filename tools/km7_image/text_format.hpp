// How km7-image writes bytes and offsets in its messages.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.hpp"

namespace km7::imagetool {

// In double quotes, with every byte outside printable ASCII (and " and \) as \xNN.
std::string Quote(std::string_view text);
// 0x and at least `digits` upper-case hex digits.
std::string HexNumber(DWORD value, int digits = 4);

}  // namespace km7::imagetool
