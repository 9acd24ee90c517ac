/*
 * Escapes text for roff in one pass over the input, so added backslashes are not escaped again;
 * RoffQuoted builds on RoffText.
 */
#include "tools/man/roff_text.hpp"

namespace km7::mantool {

std::string RoffText(const std::string& text) {
    std::string roff;
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) {
        roff = "\\&";
    }
    for (char c : text) {
        if (c == '\\') {
            roff += "\\e";
        } else if (c == '-') {
            roff += "\\-";
        } else {
            roff += c;
        }
    }
    return roff;
}

std::string RoffQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : RoffText(text)) {
        // A bare quote would end the macro argument early.
        quoted += c == '"' ? std::string("\\(dq") : std::string(1, c);
    }
    return quoted + "\"";
}

}  // namespace km7::mantool
