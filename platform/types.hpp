// Fixed-width types of the program, as the drive and the chip see them.
#pragma once

#include <cstdint>

namespace km7 {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;

}  // namespace km7
