// The frame, the status panels and the logo pieces, cell by cell, from the layout tables.
#include <string>

#include "tests/ui/ui_fixture.hpp"
#include "ui/screen.hpp"

namespace km7::test {
namespace {

constexpr char kH = '\xCD';  // 205 double horizontal
constexpr char kV = '\xB3';  // 179 single vertical

// The pictures' notation: '#' full block, ',' lower half, '^' upper half, '.' blank.
std::string Pic(const std::string& picture) {
    std::string out;
    for (char c : picture) {
        // Each character becomes exactly one cell, so a picture keeps its width. Anything outside
        // the four signs passes through unchanged, but a literal dot cannot be expressed, since it
        // turns into a blank.
        out += c == '#' ? '\xDB' : c == ',' ? '\xDC' : c == '^' ? '\xDF' : c == '.' ? ' ' : c;
    }
    return out;
}

std::string Rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

using ScreenLayoutTest = UiTest;

TEST_F(ScreenLayoutTest, BoxDrawsTitleRuleTableAndMessageBox) {
    ShowBox();

    EXPECT_EQ(Text(1, 1, 80),
              " E-IDE/ATAPI QELT CD-RW/DVD-ROM Drive (KM7) FLASH Program, Ver1.01 Rev1 (03/11) ");
    EXPECT_EQ(Text(1, 3, 80), " " + Rep('\xC4', 78) + " ");
    for (int row = 1; row <= 3; ++row) {
        EXPECT_TRUE(Colours(1, row, 80, 14, 1)) << "row " << row;
    }
    // The notice line: 80 characters, centred between blanks.
    std::string notice = Text(1, 2, 80);
    // Zero-based positions, so the left margin is first and the right margin is 79 - last.
    std::size_t first = notice.find_first_not_of(' ');
    std::size_t last = notice.find_last_not_of(' ');
    ASSERT_NE(first, std::string::npos);
    EXPECT_GE(first, 1u);
    // The margins may differ by one, as they must for an odd length: 61 characters leave 9 and 10.
    // The larger is put first because the values are unsigned and a negative difference would
    // wrap.
    EXPECT_LE(first > 79 - last ? first - (79 - last) : (79 - last) - first, 1u);

    EXPECT_EQ(Text(10, 5, 62), "<<< MAX 52X WRITE SPEED TRAY TYPE QELT CD-RW/DVD-ROM DRIVE >>>");
    EXPECT_TRUE(Colours(10, 5, 62, 11, 0));
    // The line fills columns 10 to 71; a blank on either side shows that it neither starts earlier
    // nor runs on.
    EXPECT_EQ(Text(9, 5, 1), " ");
    EXPECT_EQ(Text(72, 5, 1), " ");

    // Rows 7 to 17 of the screen, each 1 + 17 + 1 + 19 + 1 = 39 cells. The std::string around the
    // literals matters: kV is a char, and adding it to a bare literal would move a pointer instead
    // of joining text.
    const std::string table[11] = {
        "\xD5" + Rep(kH, 17) + "\xD1" + Rep(kH, 19) + "\xB8",
        kV + std::string("    FILE NAME    ") + kV + Rep(' ', 19) + kV,
        kV + std::string("  DRIVE on PORT  ") + kV + Rep(' ', 19) + kV,
        "\xC6" + Rep(kH, 17) + "\xD8" + Rep(kH, 19) + "\xB5",
        kV + std::string("     VENDOR      ") + kV + Rep(' ', 19) + kV,
        kV + std::string("     MODEL       ") + kV + Rep(' ', 19) + kV,
        "\xC6" + Rep(kH, 17) + "\xD8" + Rep(kH, 19) + "\xB5",
        kV + std::string(" BEFORE FIRMWARE ") + kV + " AFTER FIRMWARE    " + kV,
        kV + std::string(" Rev.            ") + kV + " Rev.              " + kV,
        kV + std::string(" date.           ") + kV + " date.             " + kV,
        "\xD4" + Rep(kH, 17) + "\xCF" + Rep(kH, 19) + "\xBE",
    };
    for (int i = 0; i < 11; ++i) {
        // Checks the hand-typed row itself first, so that a miscounted blank is reported as a
        // wrong width and not as a drawing error.
        ASSERT_EQ(table[i].size(), 39u);
        EXPECT_EQ(Text(6, 7 + i, 39), table[i]) << "row " << 7 + i;
        EXPECT_TRUE(Colours(6, 7 + i, 39, 15, 5)) << "row " << 7 + i;
        // The five cells left of the table must keep the colours of the clear, which shows that
        // its background does not spill over.
        EXPECT_TRUE(Colours(1, 7 + i, 5, 7, 0)) << "left of the table, row " << 7 + i;
    }

    EXPECT_EQ(Text(1, 21, 80), "\xC9" + Rep(kH, 35) + " Message " + Rep(kH, 34) + "\xBB");
    EXPECT_EQ(Text(1, 22, 80),
              "\xBA     Please, Do Not Turn Off The Power During The Program is Executing !      "
              "\xBA");
    EXPECT_EQ(Text(1, 23, 80), "\xC8" + Rep(kH, 78) + "\xBC");
    for (int row = 21; row <= 23; ++row) {
        EXPECT_TRUE(Colours(1, row, 80, 15, 1)) << "row " << row;
    }
    EXPECT_EQ(Screen().shape, CursorShape::kHidden);
}

TEST_F(ScreenLayoutTest, WritingTheEightiethColumnWrapsWithoutScrolling) {
    ShowBox();
    // Row 23 is written last and is exactly 80 wide: the cursor wraps to row 24, column 1,
    // and the rows above stay where they are.
    printxy3(1, 23, (std::string("\xC8") + Rep(kH, 78) + "\xBC").c_str());
    EXPECT_EQ(Screen().cursorX, 1);
    EXPECT_EQ(Screen().cursorY, 24);
    // The title is still on row 1; a scroll would have moved it off the screen.
    EXPECT_EQ(Text(1, 1, 12), " E-IDE/ATAPI");
}

TEST_F(ScreenLayoutTest, WaitPanelLeavesRowThirteenAlone) {
    ShowBox();
    ShowWait();
    const char* rows[] = {"..#...#...#...###.#####...", "..#...#..#.#...#....#.....",
                          "..#.#.#.#...#..#....#.....", "..##.##.#####..#....#.....",
                          "..#...#.#...#.###...#....."};
    // The picture takes rows 8 to 12 and the text line row 14. Row 13 between them is not written,
    // which its colours reveal: 7 on 0 instead of the panel's 11 on 0.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Text(51, 8 + i, 26), Pic(rows[i])) << "row " << 8 + i;
        EXPECT_TRUE(Colours(51, 8 + i, 26, 11, 0));
    }
    EXPECT_EQ(Text(51, 13, 26), Rep(' ', 26));
    EXPECT_TRUE(Colours(51, 13, 26, 7, 0)) << "row 13 keeps the colours of the clear";
    EXPECT_EQ(Text(51, 14, 26), "  ...Now, Downloading...  ");
}

TEST_F(ScreenLayoutTest, OkAndNgCoverEveryPanelRowWhateverWasThere) {
    struct Panel {
        void (*show)();
        const char* rows[9];
    };
    // Nine rows each, for screen rows 8 to 16. The blank rows count too: the seventh row of the OK
    // panel has to wipe the waiting text from row 14.
    const Panel panels[] = {
        {ShowOK,
         {"..........................", "....######....##....##....", "..##......##..##..##......",
          "..##......##..####........", "..##......##..##..##......", "....######....##....##....",
          "..........................", "..........................",
          ".........................."}},
        {ShowNG,
         {"..###....##....#######....", "..##.#...##...##..........", "..##..#..##...##.#####....",
          "..##...#.##...##....##....", "..##....###.....###.##....", "..........................",
          "  ....Fail to Update....  ", "..........................",
          ".........................."}},
    };
    for (const Panel& panel : panels) {
        // Each panel starts from a new screen, so the second cannot pass on cells that the first
        // one left.
        ResetConsole();
        ShowBox();
        ShowWait();
        for (int row = 8; row <= 16; ++row) {
            // These are literal '#' characters, not blocks from Pic. No expected row contains one,
            // so a cell the panel fails to write stands out, row 13 included.
            printxy2(51, static_cast<BYTE>(row), Rep('#', 26).c_str());  // clutter
        }
        panel.show();
        for (int i = 0; i < 9; ++i) {
            std::string expected = Pic(panel.rows[i]);
            // Row 14 of the NG panel is text with real dots, which Pic would turn into blanks, so
            // it is compared as typed.
            if (i == 6 && panel.show == ShowNG) {
                expected = panel.rows[i];
            }
            EXPECT_EQ(Text(51, 8 + i, 26), expected) << "row " << 8 + i;
            EXPECT_TRUE(Colours(51, 8 + i, 26, 11, 0));
        }
    }
}

TEST_F(ScreenLayoutTest, LogoPiecesAndLinesAreTwentyFiveWide) {
    const char* logo[] = {"...##..####.#....#####...", "..#..#.#....#......#.....",
                          "..#..#.###..#......#.....", "..#.,#.#....#......#.....",
                          "...##^.####.####...#....."};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(std::string(kLogoRows[i]), Pic(logo[i])) << "logo row " << i + 1;
    }
    EXPECT_EQ(std::string(kDepartmentLine), " Engineering Design Dept.");
    // Only the width of this line is fixed here, not its wording.
    EXPECT_EQ(std::string(kMakerLine).size(), 25u);
    EXPECT_EQ(std::string(kPanelBlank), Rep(' ', 25));
}

TEST_F(ScreenLayoutTest, BootMessageReplacesTheWarningLine) {
    ShowBox();
    ShowBootMsg();
    // 20 blanks, 31 characters and 16 blanks make 67, exactly columns 7 to 73, so the whole
    // warning is overwritten while the box's borders stay outside the span.
    EXPECT_EQ(Text(7, 22, 67), Rep(' ', 20) + ">>> Please REBOOT your PC ! <<<" + Rep(' ', 16));
    EXPECT_TRUE(Colours(7, 22, 67, 15, 1));
}

TEST_F(ScreenLayoutTest, WritersSetTheirColoursAndCloseWithWhiteOnBlack) {
    struct Writer {
        void (*write)(BYTE, BYTE, const char*);
        int fg;
        int bg;  // -1: the writer sets none
    };
    const Writer writers[] = {
        {printxy1, 14, 1}, {printxy2, 11, -1}, {printxy3, 15, 1}, {printxy4, 15, 5}};
    for (const Writer& writer : writers) {
        ResetConsole();
        // Background 2 is used by none of the writers, so it shows which of them set their own:
        // printxy2 must print on 2, the others on 1 or 5.
        textbackground(2);
        writer.write(3, 4, "abc");
        int bg = writer.bg < 0 ? 2 : writer.bg;
        EXPECT_EQ(Text(3, 4, 3), "abc");
        EXPECT_TRUE(Colours(3, 4, 3, writer.fg, bg));
        EXPECT_EQ(Screen().textColor, 15);
        // The closing black background applies only to writers that set one; after printxy2 the
        // caller's 2 must still be in force.
        EXPECT_EQ(Screen().backColor, writer.bg < 0 ? 2 : 0);
    }
}

TEST_F(ScreenLayoutTest, LongStringsWrapAndStayInsideTheScreen) {
    std::string name(300, 'N');
    // Column 26 leaves 55 cells on row 8, and 55 + 80 + 80 + 40 = 255. The blank expected in
    // column 41 of row 11 proves that the other 45 characters were dropped.
    printxy1(26, 8, name.c_str());
    // At most 255 characters: 55 on row 8, 80 on rows 9 and 10, 40 on row 11.
    EXPECT_EQ(Text(26, 8, 55), Rep('N', 55));
    EXPECT_EQ(Text(1, 10, 80), Rep('N', 80));
    EXPECT_EQ(Text(1, 11, 41), Rep('N', 40) + " ");

    ResetConsole();
    // Only 11 characters fit from column 70, so the remaining 244 have to wrap past the bottom
    // row, and the cursor must still end on row 25.
    printxy1(70, 25, name.c_str());  // from the last row: the screen scrolls, never overflows
    EXPECT_EQ(Screen().cursorY, 25);
}

}  // namespace
}  // namespace km7::test
