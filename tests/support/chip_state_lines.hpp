// Every failure ends with lines on what the run did to the chip ("km7: the chip: ...", and the
// way on when the firmware is not whole); the chip-state tests judge those. Tests of other
// lines compare standard error without them.
#pragma once

#include <string>

namespace km7::test {

inline bool IsChipStateLine(const std::string& line) {
    return line.starts_with("km7: the chip: ") ||
           line.starts_with("km7: the drive's firmware is not whole: ");
}

// `err` less its chip-state lines, every other line as it was.
inline std::string WithoutChipState(const std::string& err) {
    std::string kept;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        const std::size_t next = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(start, next - start);
        if (!IsChipStateLine(line)) {
            kept += line;
        }
        start = next;
    }
    return kept;
}

}  // namespace km7::test
