#include "drive/guard_word.hpp"

#include <cctype>

namespace km7 {

namespace {

constexpr int kGuardDigitsMax = 4;

WORD _wGuardWord = 0;

}  // namespace

std::optional<WORD> ParseGuardWord(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    const char* pcDigit = text;
    if (pcDigit[0] == '0' && (pcDigit[1] == 'x' || pcDigit[1] == 'X')) {
        pcDigit += 2;
    }
    // The whole text must be the word: no blanks, no sign, no fifth digit.
    int iDigits = 0;
    WORD wValue = 0;
    for (; *pcDigit != '\0'; ++pcDigit) {
        const int iCh = static_cast<unsigned char>(*pcDigit);
        if (!std::isxdigit(iCh) || ++iDigits > kGuardDigitsMax) {
            return std::nullopt;
        }
        const int iNibble = std::isdigit(iCh) ? iCh - '0' : std::toupper(iCh) - 'A' + 10;
        wValue = static_cast<WORD>((wValue << 4) | iNibble);
    }
    if (iDigits == 0) {
        return std::nullopt;
    }
    return wValue;
}

void SetGuardWord(WORD wGuard) { _wGuardWord = wGuard; }

WORD GuardWord() { return _wGuardWord; }

}  // namespace km7
