/*
 * Parses the guard word's text through ParseHexWord, with null giving an empty result.
 */
#include "drive/guard_word.hpp"

#include "platform/hex_word.hpp"

namespace km7 {

std::optional<WORD> ParseGuardWord(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    return ParseHexWord(text);
}

}  // namespace km7
