// Plain text made safe for roff, so that a man page shows it as written.
#pragma once

#include <string>

namespace km7::mantool {

// A text line: backslashes and hyphens escaped (a bare "-" may be set as a hyphen or break a
// line, and an option must read as typed), and a leading "." or "'", which roff would take for
// a request, made plain text.
std::string RoffText(const std::string& text);

// A macro argument in double quotes.
std::string RoffQuoted(const std::string& text);

}  // namespace km7::mantool
