/*
 * Builds the escape sequences and characters that show a console model on a terminal. Frame
 * compares the model with the copy it last sent and writes only the differences, while MoveTo and
 * SetPen skip sequences for a position or colours already in force. That works only if every frame
 * reaches the terminal in order and nothing else writes there in between. The enter, leave and
 * final-screen texts are static and use no frame state.
 */
#include "platform/terminal_renderer.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace km7 {
namespace {

// The console numbers its colours blue-green-red, ANSI red-green-blue.
constexpr int kAnsiOfConsoleColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The text colour does not matter: a space shows only its background.
bool ShowsNothing(const Cell& cell) { return cell.ch == ' ' && cell.bg == 0; }

// 0 when the whole screen is black blanks.
int LastRowShowingAnything(const ScreenModel& screen) {
    int lastRow = 0;
    for (int y = 1; y <= kScreenRows; ++y) {
        for (int x = 1; x <= kScreenColumns; ++x) {
            if (!ShowsNothing(screen.At(x, y))) {
                lastRow = y;
            }
        }
    }
    return lastRow;
}

}  // namespace

std::string_view TerminalRenderer::EnterSequence(TerminalScreens screens) {
    return screens == TerminalScreens::kAlternate ? "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J\x1b[?25l"
                                                  : "\x1b[?7l\x1b[0m\x1b[2J\x1b[?25l";
}

// RememberScreenRestore keeps at most 63 bytes of this sequence, so a longer one would be cut
// there.
std::string_view TerminalRenderer::LeaveSequence(TerminalScreens screens) {
    return screens == TerminalScreens::kAlternate ? "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l"
                                                  : "\x1b[0m\x1b[?7h\x1b[?25h";
}

std::string TerminalRenderer::AfterLeaving(const ScreenModel& screen, TerminalScreens screens) {
    if (screens == TerminalScreens::kAlternate) {
        return FinalScreen(screen);
    }
    // Last row 3 puts the cursor in row 4, a blank screen in row 1, and a full screen in row 25,
    // not 26.
    const int row = std::min(LastRowShowingAnything(screen) + 1, kScreenRows);
    return "\x1b[" + std::to_string(row) + ";1H";
}

void TerminalRenderer::MoveTo(std::string& out, int x, int y) {
    if (x != termX_ || y != termY_) {
        out += "\x1b[" + std::to_string(y) + ';' + std::to_string(x) + 'H';
        termX_ = x;
        termY_ = y;
    }
}

void TerminalRenderer::SetPen(std::string& out, const Cell& cell) {
    // The pen starts at -1, which no cell holds, so the first cell sets its colours.
    if (cell.fg != penFg_ || cell.bg != penBg_) {
        // Colours 8-15 use the bright codes from 90: text 12 on background 1 gives 90 + 1 and 40 +
        // 4, sent as "0;91;44".
        int fg = cell.fg < 8 ? 30 + kAnsiOfConsoleColour[cell.fg]
                             : 90 + kAnsiOfConsoleColour[cell.fg - 8];
        out += "\x1b[0;" + std::to_string(fg) + ';' +
               std::to_string(40 + kAnsiOfConsoleColour[cell.bg & 7]) + 'm';
        penFg_ = cell.fg;
        penBg_ = cell.bg;
    }
}

std::string TerminalRenderer::Frame(const ScreenModel& screen) {
    std::string out;
    for (int y = 1; y <= rows_; ++y) {
        for (int x = 1; x <= kScreenColumns; ++x) {
            const Cell& cell = screen.At(x, y);
            const Cell& old = shown_.At(x, y);
            if (painted_ && cell.ch == old.ch && cell.fg == old.fg && cell.bg == old.bg) {
                continue;
            }
            MoveTo(out, x, y);
            SetPen(out, cell);
            AppendCp437AsUtf8(out, cell.ch);
            // Without automatic wrap the cursor stays in column 80.
            termX_ = x < kScreenColumns ? x + 1 : x;
        }
    }
    shown_ = screen;
    painted_ = true;

    bool wantShown = screen.shape == CursorShape::kNormal && screen.cursorY <= rows_;
    if (wantShown) {
        // Painting leaves the cursor behind the last changed cell, so it is brought back even when
        // the model's cursor has not moved.
        MoveTo(out, screen.cursorX, screen.cursorY);
    }
    if (wantShown != cursorShown_) {
        out += wantShown ? "\x1b[?25h" : "\x1b[?25l";
        cursorShown_ = wantShown;
    }
    return out;
}

std::string TerminalRenderer::FinalScreen(const ScreenModel& screen) {
    const int lastRow = LastRowShowingAnything(screen);
    std::string out;
    for (int y = 1; y <= lastRow; ++y) {
        int lastColumn = kScreenColumns;
        while (lastColumn > 0 && ShowsNothing(screen.At(lastColumn, y))) {
            --lastColumn;
        }
        // A new renderer for each line knows no pen, so the colours are sent again after the reset
        // that ended the line before.
        TerminalRenderer line;
        for (int x = 1; x <= lastColumn; ++x) {
            line.SetPen(out, screen.At(x, y));
            AppendCp437AsUtf8(out, screen.At(x, y).ch);
        }
        // Reset before the line end, or the new line would take the last background.
        out += "\x1b[0m\n";
    }
    return out;
}

}  // namespace km7
