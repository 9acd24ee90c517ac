#include "drive/guard_word.hpp"

#include "platform/hex_word.hpp"

namespace km7 {

namespace {

WORD _wGuardWord = 0;

}  // namespace

std::optional<WORD> ParseGuardWord(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    return ParseHexWord(text);
}

void SetGuardWord(WORD wGuard) { _wGuardWord = wGuard; }

WORD GuardWord() { return _wGuardWord; }

}  // namespace km7
