// A 16-bit value as km7 writes a checksum or a word on the screen and in its journal: four
// upper-case hex digits.
#pragma once

#include <cstdio>
#include <string>

namespace km7::test {

inline std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

}  // namespace km7::test
