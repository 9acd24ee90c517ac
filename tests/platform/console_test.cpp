// The console model: every operation the program relies on, cell by cell.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.hpp"

namespace km7 {
namespace {

// Drives the one global console through its output functions and then looks at the cells, colours
// and cursor that Screen() exposes. Columns and rows count from 1, column first. The state
// outlives a test, so the console is reset before and after each one. The two ways to write
// differ: putch stores the current colours in the cell, while cprintf leaves the cell's colours
// alone.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { ResetConsole(); }
    void TearDown() override {
        // The observer may hold a counter local to the test body, gone by now, so it is removed
        // before the reset could call it.
        SetConsoleObserver(nullptr);
        ResetConsole();
    }

    static std::string Text(int x, int y, int length) {
        // Columns start at 1 but string positions at 0; an x of 0 would become a huge position and
        // make substr throw.
        return Screen().RowText(y).substr(static_cast<std::size_t>(x - 1),
                                          static_cast<std::size_t>(length));
    }
    static void ExpectCursor(int x, int y) {
        EXPECT_EQ(Screen().cursorX, x);
        EXPECT_EQ(Screen().cursorY, y);
    }
};

TEST_F(ConsoleTest, StartsAsBlanksInLightGreyOnBlackWithTheCursorHome) {
    EXPECT_EQ(Screen().textColor, 7);
    EXPECT_EQ(Screen().backColor, 0);
    EXPECT_EQ(Screen().shape, CursorShape::kNormal);
    ExpectCursor(1, 1);
    for (int y : {1, 13, 25}) {
        for (int x : {1, 40, 80}) {
            EXPECT_EQ(Screen().At(x, y).ch, ' ');
            EXPECT_EQ(Screen().At(x, y).fg, 7);
            EXPECT_EQ(Screen().At(x, y).bg, 0);
        }
    }
}

TEST_F(ConsoleTest, ClearFillsEveryCellWithBlanksInTheCurrentColoursAndHomesTheCursor) {
    // Gives the clear something to undo: a cursor away from home and a cell that isn't blank.
    gotoxy(30, 12);
    putch('X');
    textcolor(14);
    textbackground(1);
    clrscr();
    ExpectCursor(1, 1);
    for (int y = 1; y <= kScreenRows; ++y) {
        for (int x = 1; x <= kScreenColumns; ++x) {
            const Cell& cell = Screen().At(x, y);
            ASSERT_EQ(cell.ch, ' ') << x << "," << y;
            ASSERT_EQ(cell.fg, 14) << x << "," << y;
            ASSERT_EQ(cell.bg, 1) << x << "," << y;
        }
    }
}

TEST_F(ConsoleTest, BackgroundKeepsThreeBitsAndTextColourFour) {
    struct Case {
        int text, back;
        int fg, bg;
    };
    // The background keeps value & 7, so 9 becomes 1 and 13 becomes 5; a text colour of 15 stays
    // 15.
    for (Case c : {Case{15, 9, 15, 1}, Case{11, 13, 11, 5}, Case{7, 15, 7, 7}, Case{0, 8, 0, 0},
                   Case{14, 1, 14, 1}}) {
        textcolor(c.text);
        textbackground(c.back);
        gotoxy(5, 5);
        putch('#');
        EXPECT_EQ(Screen().At(5, 5).fg, c.fg) << c.text;
        EXPECT_EQ(Screen().At(5, 5).bg, c.bg) << c.back;
    }
}

TEST_F(ConsoleTest, CursorMovesWithinTheScreenAndStaysForPositionsOutsideIt) {
    gotoxy(80, 25);
    ExpectCursor(80, 25);
    // Inside the screen and off the corner, so a move that is ignored differs from one clamped to
    // the edge: 81,5 must not give 80,5.
    gotoxy(26, 8);
    ExpectCursor(26, 8);
    for (auto [x, y] : {std::pair{0, 5}, std::pair{81, 5}, std::pair{5, 0}, std::pair{5, 26}}) {
        gotoxy(x, y);
        ExpectCursor(26, 8);
    }
}

TEST_F(ConsoleTest, PutCharacterWritesInTheCurrentColoursAndWrapsFromColumn80) {
    textcolor(15);
    textbackground(13);
    gotoxy(79, 21);
    putch(205);
    putch(187);
    // The wrap happens as column 80 is written, not when the next character arrives.
    ExpectCursor(1, 22);
    putch(186);
    EXPECT_EQ(Screen().At(79, 21).ch, 205);
    EXPECT_EQ(Screen().At(80, 21).ch, 187);
    EXPECT_EQ(Screen().At(1, 22).ch, 186);
    EXPECT_EQ(Screen().At(80, 21).fg, 15);
    EXPECT_EQ(Screen().At(80, 21).bg, 5);
    EXPECT_EQ(Screen().At(1, 1).ch, ' ');  // nothing scrolled
}

TEST_F(ConsoleTest, PutCharacterInTheLastCellScrollsTheScreenUp) {
    gotoxy(1, 2);
    putch('A');
    textbackground(4);
    gotoxy(80, 25);
    putch('Z');
    EXPECT_EQ(Screen().At(1, 1).ch, 'A');
    EXPECT_EQ(Screen().At(80, 24).ch, 'Z');
    ExpectCursor(1, 25);
    EXPECT_EQ(Screen().At(80, 25).ch, ' ');
    EXPECT_EQ(Screen().At(80, 25).bg, 4);  // the new row takes the current colours
}

TEST_F(ConsoleTest, FormattedOutputFormatsEachConversion) {
    gotoxy(3, 19);
    cprintf("%s %d|%02d|%02d|%04X|%04X|%%", "Rev.", -7, 3, 100, 0x3FA, 0xBEEF);
    EXPECT_EQ(Text(3, 19, 31), "Rev. -7|03|100|03FA|BEEF|%     ");
    // From column 3, 26 characters end in column 28; the five blanks compared after them show that
    // nothing more was written.
    ExpectCursor(29, 19);
}

TEST_F(ConsoleTest, FormattedOutputKeepsTheColoursOfTheCellsItWrites) {
    textcolor(15);
    textbackground(1);
    clrscr();
    textcolor(12);
    textbackground(4);
    gotoxy(22, 22);
    cprintf("Open file error");
    EXPECT_EQ(Text(22, 22, 15), "Open file error");
    for (int x = 22; x < 37; ++x) {
        // The cells keep 15 on 1 from clrscr although 12 on 4 is current.
        EXPECT_EQ(Screen().At(x, 22).fg, 15);
        EXPECT_EQ(Screen().At(x, 22).bg, 1);
    }
}

TEST_F(ConsoleTest, BackspaceMovesLeftWithoutErasingSoTheProgressValueLandsBeforeColumn50) {
    gotoxy(36, 19);
    cprintf("Updating : 03%%");
    for (auto [percent, expected, cursor] :
         {std::tuple{7, "Updating : 07%", 50}, std::tuple{42, "Updating : 42%", 50},
          std::tuple{100, "Updating : 100%", 51}}) {
        // The text fills columns 36 to 49. Three steps back from 50 reach 47, where the number
        // begins; 100% needs four cells and so leaves the cursor at 51.
        gotoxy(50, 19);
        cprintf("\b\b\b%02d%%", percent);
        EXPECT_EQ(Text(36, 19, 15).substr(0, std::string(expected).size()), expected);
        ExpectCursor(cursor, 19);
    }
}

TEST_F(ConsoleTest, BackspaceStopsAtColumn1AndCarriageReturnGoesThere) {
    gotoxy(2, 4);
    // One backspace reaches column 1 and the other two do nothing.
    cprintf("\b\b\bX");
    EXPECT_EQ(Text(1, 4, 2), "X ");
    gotoxy(40, 4);
    cprintf("\rY");
    EXPECT_EQ(Text(1, 4, 2), "Y ");
    ExpectCursor(2, 4);
}

TEST_F(ConsoleTest, NewLineGoesToColumn1OfTheNextRowAndScrollsOnRow25) {
    gotoxy(10, 3);
    cprintf("a\nb");
    EXPECT_EQ(Screen().At(10, 3).ch, 'a');
    EXPECT_EQ(Screen().At(1, 4).ch, 'b');

    gotoxy(1, 1);
    cprintf("top");
    gotoxy(5, 25);
    // The line feed on row 25 moves the rows up by one, then "next" starts in column 1.
    cprintf("last\nnext");
    EXPECT_EQ(Text(1, 1, 3), "   ");  // "top" scrolled off
    EXPECT_EQ(Text(5, 24, 4), "last");
    EXPECT_EQ(Text(1, 25, 4), "next");
    EXPECT_EQ(Text(1, 3, 3), "b  ");  // row 4 moved up to row 3
    ExpectCursor(5, 25);
}

TEST_F(ConsoleTest, FormattedOutputWrapsFromColumn80) {
    gotoxy(78, 19);
    cprintf("%s", "ABCDE");
    EXPECT_EQ(Text(78, 19, 3), "ABC");
    EXPECT_EQ(Text(1, 20, 2), "DE");
    ExpectCursor(3, 20);
}

TEST_F(ConsoleTest, CursorShapeIsKeptInTheModel) {
    setcursortype(CursorShape::kHidden);
    EXPECT_EQ(Screen().shape, CursorShape::kHidden);
    setcursortype(CursorShape::kNormal);
    EXPECT_EQ(Screen().shape, CursorShape::kNormal);
}

TEST_F(ConsoleTest, TheObserverHearsOfEveryChangeToTheScreen) {
    int calls = 0;
    SetConsoleObserver([&calls] { ++calls; });
    clrscr();
    gotoxy(2, 2);
    putch('a');
    cprintf("bc");
    setcursortype(CursorShape::kHidden);
    // One call per operation: cprintf reports once for its two characters.
    EXPECT_EQ(calls, 5);
}

}  // namespace
}  // namespace km7
