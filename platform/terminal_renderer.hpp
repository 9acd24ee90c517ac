// Turns the console model into ANSI terminal output. The program runs on the alternate screen,
// so that the user's own screen comes back untouched; when it ends, the final screen (usage
// text, OK or NG panel) is printed once more in the normal screen, where it stays visible.
// A terminal with one screen only (the Linux text console) keeps the program's screen as it
// is at the end instead, and gets no second copy below it. Each frame sends only the cells
// that changed since the last one.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.hpp"

namespace km7 {

// An alternate screen for the program beside the user's normal one, or a single screen.
enum class TerminalScreens { kAlternate, kSingle };

class TerminalRenderer {
public:
    // A terminal that shows the screen's first `rows` rows.
    explicit TerminalRenderer(int rows = kScreenRows) : rows_(rows) {}

    // Alternate screen (where there is one), no automatic wrap (a cell in column 80 must not
    // move anything), cleared, cursor hidden.
    static std::string_view EnterSequence(TerminalScreens screens = TerminalScreens::kAlternate);
    // Undoes everything the enter sequence did; also written from a fatal signal.
    static std::string_view LeaveSequence(TerminalScreens screens = TerminalScreens::kAlternate);
    // What follows the leave sequence: the final screen in the normal screen; on a single
    // screen, which shows it already, the cursor to column 1 of the row below the last one
    // that shows anything (row 25 at most), where the next output begins without scrolling.
    static std::string AfterLeaving(const ScreenModel& screen, TerminalScreens screens);

    // What brings the terminal from the last frame to `screen`: the changed cells of the rows
    // it shows, then the cursor (shown at its place when its shape is normal and its row is
    // shown, else hidden). The first frame paints every cell.
    std::string Frame(const ScreenModel& screen);

    // The screen as coloured lines for the normal screen: every row down to the last one that
    // shows anything, each without its trailing black blanks.
    static std::string FinalScreen(const ScreenModel& screen);

private:
    void MoveTo(std::string& out, int x, int y);
    void SetPen(std::string& out, const Cell& cell);

    int rows_;
    ScreenModel shown_;
    bool painted_ = false;
    bool cursorShown_ = false;
    int penFg_ = -1;  // colours in force on the terminal; -1 unknown
    int penBg_ = -1;
    int termX_ = 0;  // where the terminal's cursor is; 0 unknown
    int termY_ = 0;
};

}  // namespace km7
