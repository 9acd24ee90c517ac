// Whether the terminal on standard output can show the mirrored screen: it must take ANSI
// colours, cursor addressing and the alternate screen, which the TERM setting tells, and hold
// 80 x 25 cells. Any other terminal gets the final screen once, as plain text, at exit.
#pragma once

#include <optional>

namespace km7 {

// TERM names a terminal family known to take the mirror's sequences (xterm, screen, tmux,
// rxvt, linux, ...); unset, empty, "dumb" or any other name does not.
bool TermTakesTheScreen(const char* term);

// Whether such a terminal keeps a second, alternate screen for full-screen programs. The Linux
// text console (TERM linux) has one screen only: the program's screen stays on it at the end.
bool TermHasAlternateScreen(const char* term);

struct TerminalSize {
    int columns;
    int rows;
};

// The size of the terminal on `fd`; empty when it tells none.
std::optional<TerminalSize> SizeOfTerminal(int fd);

}  // namespace km7
