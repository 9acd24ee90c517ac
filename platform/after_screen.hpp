// What the program has to say beyond its screen: a line on standard error, "km7: " and the
// text, written at exit after the final screen, once the terminal is back to normal. The
// screen has room for its fixed messages only; what was found and what to do next go here.
#pragma once

namespace km7 {

// One line, printf-style, without its "km7: " and its line end.
[[gnu::format(printf, 1, 2)]] void SayAfterScreen(const char* pcFormat, ...);

}  // namespace km7
