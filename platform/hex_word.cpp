/*
 * Converts between hex text and numbers, strictly when reading and with zero padding when writing.
 */
#include "platform/hex_word.hpp"

#include <cctype>
#include <cstdio>

namespace km7 {

namespace {

constexpr std::size_t kDigitsMax = 4;

}  // namespace

std::optional<WORD> ParseHexWord(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    // Checked after the prefix is gone, so "0x" alone is refused and "0x01F0" passes.
    if (text.empty() || text.size() > kDigitsMax) {
        return std::nullopt;
    }
    WORD wValue = 0;
    for (char c : text) {
        const int iCh = static_cast<unsigned char>(c);
        if (!std::isxdigit(iCh)) {
            return std::nullopt;
        }
        const int iNibble = std::isdigit(iCh) ? iCh - '0' : std::toupper(iCh) - 'A' + 10;
        // "1F0" builds up as 1, 1F, 1F0; four digits at most keep it within 16 bits.
        wValue = static_cast<WORD>((wValue << 4) | iNibble);
    }
    return wValue;
}

std::string HexDigits(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

}  // namespace km7
