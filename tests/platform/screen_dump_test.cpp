// The screen dump and the plain-text final screen: the exact format on a small screen, the
// round trip, and the malformed dumps the parser refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/console.hpp"
#include "platform/screen_dump.hpp"
#include "platform/screen_text.hpp"

namespace km7 {
namespace {

// A count of zero gives an empty string. Rows are passed with their line end included.
std::string Repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

// A corner at 1,1 in yellow on blue, a Z at 80,25 in white on light grey, the cursor hidden
// at 3,2; everything else the start-up blanks, light grey on black.
ScreenModel SmallScreen() {
    ScreenModel screen;
    // The cells array counts from 0 with the row first, while the cursor and At() count from 1
    // with the column first: cells[24][79] is the character at 80,25.
    screen.cells[0][0] = Cell{201, 14, 1};
    screen.cells[24][79] = Cell{'Z', 15, 7};
    screen.cursorX = 3;
    screen.cursorY = 2;
    screen.shape = CursorShape::kHidden;
    return screen;
}

TEST(ScreenDumpTest, HasTheCharactersTheTextColoursTheBackgroundsAndTheCursor) {
    // The dump is three blocks of 25 rows and a cursor line. Character 201 of code page 437 is
    // written in UTF-8 as the double corner, and colours are one hex digit per cell: 14 becomes E
    // and 15 becomes F.
    std::string blankRow = std::string(80, ' ') + "\n";
    std::string expected = "╔" + std::string(79, ' ') + "\n" + Repeat(blankRow, 23) +
                           std::string(79, ' ') + "Z\n" + "fg\n" + "E" + std::string(79, '7') +
                           "\n" + Repeat(std::string(80, '7') + "\n", 23) + std::string(79, '7') +
                           "F\n" + "bg\n" + "1" + std::string(79, '0') + "\n" +
                           Repeat(std::string(80, '0') + "\n", 23) + std::string(79, '0') + "7\n" +
                           "cursor 3 2 hidden\n";
    EXPECT_EQ(FormatScreenDump(SmallScreen()), expected);
}

// The ASSERT checks leave this function at the first cell that differs, so a shifted screen gives
// one message with its position and not up to 2000.
void ExpectSameScreen(const ScreenModel& a, const ScreenModel& b) {
    for (int y = 1; y <= kScreenRows; ++y) {
        for (int x = 1; x <= kScreenColumns; ++x) {
            ASSERT_EQ(a.At(x, y).ch, b.At(x, y).ch) << x << "," << y;
            ASSERT_EQ(a.At(x, y).fg, b.At(x, y).fg) << x << "," << y;
            ASSERT_EQ(a.At(x, y).bg, b.At(x, y).bg) << x << "," << y;
        }
    }
    EXPECT_EQ(a.cursorX, b.cursorX);
    EXPECT_EQ(a.cursorY, b.cursorY);
    EXPECT_EQ(a.shape, b.shape);
}

TEST(ScreenDumpTest, ReadsBackEveryCodeAndColourItWrote) {
    ScreenModel screen;
    // The three cycles have different lengths, so codes 1 to 255 and all 128 colour pairs occur
    // within the 2000 cells. For i = 300 the cell is row 3, column 60 counted from 0, with
    // character 46, text colour 12 and background 2.
    for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
        Cell& cell = screen.cells[i / kScreenColumns][i % kScreenColumns];
        cell = Cell{static_cast<BYTE>(1 + i % 255), static_cast<BYTE>(i % 16),
                    static_cast<BYTE>(i / 16 % 8)};
    }
    // The last column and row are the largest cursor position the parser has to accept.
    screen.cursorX = 80;
    screen.cursorY = 25;
    std::string error;
    std::optional<ScreenModel> back = ParseScreenDump(FormatScreenDump(screen), &error);
    ASSERT_TRUE(back.has_value()) << error;
    ExpectSameScreen(*back, screen);
}

TEST(ScreenDumpTest, AcceptsCrLfLineEndsAndLowerCaseHexDigits) {
    std::string dump = FormatScreenDump(SmallScreen());
    std::string changed;
    for (char ch : dump) {
        if (ch == '\n') {
            changed += "\r\n";
        } else {
            // E and F are the only hex letters this screen produces, and its text holds neither,
            // so only colour digits change here.
            changed += ch == 'E' || ch == 'F' ? static_cast<char>(ch + 'a' - 'A') : ch;
        }
    }
    std::string error;
    std::optional<ScreenModel> back = ParseScreenDump(changed, &error);
    ASSERT_TRUE(back.has_value()) << error;
    ExpectSameScreen(*back, SmallScreen());
}

TEST(ScreenDumpTest, RefusesMalformedDumpsNamingTheLine) {
    const std::string good = FormatScreenDump(SmallScreen());
    // Replaces one line, counted from 1, and keeps its line end, because the tail starts at the
    // newline itself. The number of lines therefore stays at 78 and the parser gets as far as the
    // changed line.
    auto replaceLine = [&good](int lineNumber, const std::string& with) {
        std::size_t start = 0;
        for (int i = 1; i < lineNumber; ++i) {
            start = good.find('\n', start) + 1;
        }
        std::size_t end = good.find('\n', start);
        return good.substr(0, start) + with + good.substr(end);
    };
    struct Case {
        std::string dump;
        std::string error;
    };
    for (const Case& c : {
             Case{good.substr(0, good.rfind("cursor")), "a dump has 78 lines, not 77"},
             Case{good + "\n", "a dump has 78 lines, not 79"},
             Case{replaceLine(3, std::string(79, ' ')), "line 3: 80 characters expected"},
             Case{replaceLine(3, "\xC4\x80" + std::string(79, ' ')),
                  "line 3: character 1 is not in code page 437"},
             Case{replaceLine(3, "\xC1\x81" + std::string(79, ' ')), "line 3: not UTF-8"},
             Case{replaceLine(26, "FG"), "line 26: \"fg\" expected"},
             Case{replaceLine(27, std::string(79, '7') + "G"), "line 27: colour 80 is not 0-F"},
             Case{replaceLine(53, std::string(80, '8')), "line 53: colour 1 is not 0-7"},
             Case{replaceLine(53, std::string(81, '0')), "line 53: 80 hex digits expected"},
             Case{replaceLine(78, "cursor 81 1 normal"),
                  "line 78: \"cursor COL ROW hidden|normal\" expected"},
             Case{replaceLine(78, "cursor 1 26 normal"),
                  "line 78: \"cursor COL ROW hidden|normal\" expected"},
             Case{replaceLine(78, "cursor 1 1 blinking"),
                  "line 78: \"cursor COL ROW hidden|normal\" expected"},
             Case{replaceLine(78, "cursor 1 1 normal x"),
                  "line 78: \"cursor COL ROW hidden|normal\" expected"},
         }) {
        std::string error;
        EXPECT_FALSE(ParseScreenDump(c.dump, &error).has_value()) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ScreenDumpTest, IsWrittenToAFileAndReadBack) {
    std::string dir = (std::filesystem::temp_directory_path() / "km7-dump-XXXXXX").string();
    // mkdtemp writes the unique name over the six X characters in place, so it needs the string's
    // own writable buffer; dir then holds the real path.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string path = dir + "/screen.txt";
    ASSERT_TRUE(WriteScreenDump(path, SmallScreen()));
    std::string error;
    std::optional<ScreenModel> back = ReadScreenDump(path, &error);
    ASSERT_TRUE(back.has_value()) << error;
    ExpectSameScreen(*back, SmallScreen());

    // The writer does not create missing directories: it returns false. The reader also names the
    // path it could not open.
    EXPECT_FALSE(WriteScreenDump(dir + "/missing/screen.txt", SmallScreen()));
    EXPECT_FALSE(ReadScreenDump(dir + "/missing.txt", &error).has_value());
    EXPECT_EQ(error, "cannot read " + dir + "/missing.txt");
    std::filesystem::remove_all(dir);
}

TEST(ScreenTextTest, Has25LinesInUtf8WithoutTrailingBlanks) {
    ScreenModel screen = SmallScreen();
    screen.cells[1][4] = Cell{'O', 7, 0};
    screen.cells[1][5] = Cell{'K', 7, 0};
    screen.cells[1][8] = Cell{223, 7, 0};
    // Only blanks at the end of a line are cut: the four before OK and the two after it stay, and
    // so do the 79 before the Z. Empty rows keep their line end, so 1 + 1 + 22 + 1 makes 25 lines.
    std::string expected = "╔\n    OK  ▀\n" + Repeat("\n", 22) + std::string(79, ' ') + "Z\n";
    EXPECT_EQ(FormatScreenText(screen), expected);
}

}  // namespace
}  // namespace km7
