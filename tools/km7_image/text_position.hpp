// Where the HEX reader stood, in the terms of the file: it counts characters as the text-mode
// stream delivers them (CR LF as one), which this turns into byte offsets and lines.
#pragma once

#include <string>

#include "platform/types.hpp"

namespace km7::imagetool {

struct TextPosition {
    long offset = 0;  // byte offset in the file
    long line = 1;
};

// The position of character number `count` (from 1) of the file read in text mode.
TextPosition PositionOfCharacter(const std::string& path, DWORD count);
// The rest of the line from `offset`, at most 80 bytes, quoted.
std::string LineFrom(const std::string& path, long offset);

}  // namespace km7::imagetool
