/*
 * Formats untrusted bytes and numbers as plain ASCII for messages.
 */
#include "tools/km7_image/text_format.hpp"

#include <cstdio>

namespace km7::imagetool {

std::string Quote(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Where char is signed, a byte such as 0xFF would be negative and print as more than two
        // hex digits.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E && c != '"' && c != '\\') {
            quoted += c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            quoted += escape;
        }
    }
    return quoted + "\"";
}

// The digits are a minimum: 0x1F gives 0x001F, while 0x12345 keeps all five.
std::string HexNumber(DWORD value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace km7::imagetool
