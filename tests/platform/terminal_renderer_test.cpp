// The ANSI output of the terminal mirror: only what changed, in the terminal's colour numbers,
// and the final screen for the normal screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.hpp"
#include "platform/terminal_renderer.hpp"

namespace km7 {
namespace {

TEST(TerminalRendererTest, TheFirstFramePaintsEveryCellThenShowsTheCursor) {
    TerminalRenderer renderer;
    ScreenModel screen;
    // Light grey on black, blanks row by row (without automatic wrap each row needs its own
    // cursor move), then the cursor home and shown.
    std::string expected = "\x1b[1;1H\x1b[0;37;40m" + std::string(80, ' ');
    for (int y = 2; y <= 25; ++y) {
        expected += "\x1b[" + std::to_string(y) + ";1H" + std::string(80, ' ');
    }
    EXPECT_EQ(renderer.Frame(screen), expected + "\x1b[1;1H\x1b[?25h");
}

TEST(TerminalRendererTest, ATerminalOfTwentyFourRowsIsSentNothingOfRowTwentyFive) {
    TerminalRenderer renderer(24);
    ScreenModel screen;
    std::string expected = "\x1b[1;1H\x1b[0;37;40m" + std::string(80, ' ');
    for (int y = 2; y <= 24; ++y) {
        expected += "\x1b[" + std::to_string(y) + ";1H" + std::string(80, ' ');
    }
    EXPECT_EQ(renderer.Frame(screen), expected + "\x1b[1;1H\x1b[?25h");

    // A change on row 25 is not sent; the cursor there is hidden, not put on row 24.
    screen.cells[24][0] = Cell{'X', 15, 1};
    screen.cursorY = 25;
    EXPECT_EQ(renderer.Frame(screen), "\x1b[?25l");
    screen.cursorY = 24;
    EXPECT_EQ(renderer.Frame(screen), "\x1b[24;1H\x1b[?25h");
}

TEST(TerminalRendererTest, LaterFramesSendOnlyTheChangedCells) {
    TerminalRenderer renderer;
    ScreenModel screen;
    renderer.Frame(screen);

    // Yellow (14) on blue (1): ANSI bright yellow 93 on blue 44. Two cells side by side need
    // one cursor move; the cursor goes back home afterwards.
    screen.cells[4][9] = Cell{'O', 14, 1};
    screen.cells[4][10] = Cell{'K', 14, 1};
    EXPECT_EQ(renderer.Frame(screen), "\x1b[5;10H\x1b[0;93;44mOK\x1b[1;1H");

    // Same colours again: no colour sequence. Hidden cursor: no move, one hide.
    screen.cells[6][19] = Cell{205, 14, 1};
    screen.shape = CursorShape::kHidden;
    EXPECT_EQ(renderer.Frame(screen), "\x1b[7;20H═\x1b[?25l");

    EXPECT_EQ(renderer.Frame(screen), "");

    // Light cyan (11) on black, brown (6) on magenta (5), white (15) on light grey (7).
    screen.cells[7][50] = Cell{219, 11, 0};
    screen.cells[7][51] = Cell{220, 6, 5};
    screen.cells[24][79] = Cell{'!', 15, 7};
    screen.shape = CursorShape::kNormal;
    screen.cursorX = 1;
    screen.cursorY = 24;
    EXPECT_EQ(renderer.Frame(screen),
              "\x1b[8;51H\x1b[0;96;40m█\x1b[0;33;45m▄\x1b[25;80H\x1b[0;97;47m!\x1b[24;1H\x1b[?25h");
}

TEST(TerminalRendererTest, TheFinalScreenGoesDownToTheLastRowThatShowsAnything) {
    ScreenModel screen;
    screen.cells[0][0] = Cell{'A', 15, 1};
    screen.cells[0][1] = Cell{'B', 15, 1};
    screen.cells[2][4] = Cell{'C', 7, 0};
    screen.cells[3][2] = Cell{' ', 7, 1};  // a blank on blue shows
    EXPECT_EQ(TerminalRenderer::FinalScreen(screen),
              "\x1b[0;97;44mAB\x1b[0m\n"
              "\x1b[0m\n"
              "\x1b[0;37;40m    C\x1b[0m\n"
              "\x1b[0;37;40m  \x1b[0;37;44m \x1b[0m\n");
}

// The Linux text console has one screen: entering clears it without switching, leaving gives
// back the wrap and the cursor, and the screen stays as the last frame left it, the cursor put
// below its last row that shows anything; from row 25 it stays there, as a line end would
// scroll the screen.
TEST(TerminalRendererTest, ASingleScreenIsNotSwitchedAndKeepsTheProgramsScreen) {
    EXPECT_EQ(TerminalRenderer::EnterSequence(TerminalScreens::kSingle),
              "\x1b[?7l\x1b[0m\x1b[2J\x1b[?25l");
    EXPECT_EQ(TerminalRenderer::LeaveSequence(TerminalScreens::kSingle),
              "\x1b[0m\x1b[?7h\x1b[?25h");
    EXPECT_EQ(TerminalRenderer::EnterSequence(TerminalScreens::kAlternate),
              "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J\x1b[?25l");
    EXPECT_EQ(TerminalRenderer::LeaveSequence(TerminalScreens::kAlternate),
              "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");

    struct Case {
        int row;  // the one row that shows anything; 0 none
        Cell cell;
        const char* after;
    };
    for (const Case& c :
         {Case{0, {}, "\x1b[1;1H"}, Case{1, Cell{'A', 15, 1}, "\x1b[2;1H"},
          Case{23, Cell{205, 7, 0}, "\x1b[24;1H"}, Case{24, Cell{' ', 7, 4}, "\x1b[25;1H"},
          Case{25, Cell{'!', 14, 0}, "\x1b[25;1H"}}) {
        SCOPED_TRACE(c.row);
        ScreenModel screen;
        if (c.row > 0) {
            screen.cells[c.row - 1][40] = c.cell;
        }
        EXPECT_EQ(TerminalRenderer::AfterLeaving(screen, TerminalScreens::kSingle), c.after);
    }
}

// With an alternate screen, the final screen follows the leave sequence in the normal one.
TEST(TerminalRendererTest, AfterLeavingTheAlternateScreenTheFinalScreenIsPrinted) {
    ScreenModel screen;
    screen.cells[1][2] = Cell{'N', 7, 0};
    screen.cells[1][3] = Cell{'G', 7, 0};
    EXPECT_EQ(TerminalRenderer::AfterLeaving(screen, TerminalScreens::kAlternate),
              "\x1b[0m\n\x1b[0;37;40m  NG\x1b[0m\n");
}

}  // namespace
}  // namespace km7
