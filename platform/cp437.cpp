#include "platform/cp437.hpp"

namespace km7 {
namespace {

// Every code of the page, sixteen to a line; 32-126 are ASCII. Code 0 is a blank on the console.
constexpr char16_t kUnicodeOfCode[] =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"        // 0x00
    u"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"        // 0x10
    u" !\"#$%&'()*+,-./"       // 0x20
    u"0123456789:;<=>?"        // 0x30
    u"@ABCDEFGHIJKLMNO"        // 0x40
    u"PQRSTUVWXYZ[\\]^_"       // 0x50
    u"`abcdefghijklmno"        // 0x60
    u"pqrstuvwxyz{|}~⌂"        // 0x70
    u"ÇüéâäàåçêëèïîìÄÅ"        // 0x80
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"        // 0x90
    u"áíóúñÑªº¿⌐¬½¼¡«»"        // 0xA0
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"        // 0xB0
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"        // 0xC0
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"        // 0xD0
    u"αßΓπΣσµτΦΘΩδ∞φε∩"        // 0xE0
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // 0xF0
static_assert(sizeof kUnicodeOfCode / sizeof kUnicodeOfCode[0] == 256 + 1);

}  // namespace

char32_t Cp437ToUnicode(BYTE ch) { return kUnicodeOfCode[ch]; }

int Cp437FromUnicode(char32_t codePoint) {
    // From 1 on: code 0 shares the blank with code 32, and a blank reads back as 32.
    for (int code = 1; code < 256; ++code) {
        if (kUnicodeOfCode[code] == codePoint) {
            return code;
        }
    }
    return -1;
}

void AppendCp437AsUtf8(std::string& out, BYTE ch) {
    char32_t cp = kUnicodeOfCode[ch];
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace km7
