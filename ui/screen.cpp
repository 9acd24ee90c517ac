/*
 * Draws a fixed 80-column text screen by writing code-page-437 characters at absolute positions.
 * ShowBox clears the screen and lays down titles, table and message box, so it has to run before
 * the functions that paint over parts of it. ShowWait, ShowOK and ShowNG then repaint the same
 * panel to the right of the table, and ShowBootMsg replaces the text in the message box.
 * Everything goes through the printxy writers, which share the console's current colours and leave
 * white text behind them.
 */
#include "ui/screen.hpp"

#include <array>
#include <cstddef>

#include "platform/console.hpp"

namespace km7 {
namespace {

inline constexpr int kMaxWriterLength = 255;

// Pictures are typed with '#' for a full block, ',' a lower half block, '^' an upper half
// block and '.' a blank, and turned into code-page-437 bytes at compile time.
template <std::size_t N>
constexpr std::array<char, N> Picture(const char (&pcText)[N]) {
    // N counts the terminating zero of the literal, which falls through to the last branch and is
    // copied unchanged. The result is therefore still a C string, and data() can go straight to
    // the writers.
    std::array<char, N> acOut{};
    for (std::size_t i = 0; i < N; ++i) {
        char c = pcText[i];
        acOut[i] = c == '#'   ? static_cast<char>(219)
                   : c == ',' ? static_cast<char>(220)
                   : c == '^' ? static_cast<char>(223)
                   : c == '.' ? ' '
                              : c;
    }
    return acOut;
}

// Frame rows are assembled from runs of one box-drawing code and from plain text.
struct FrameRow {
    // The extra element holds the terminator. Codes and Text append without a bounds check, so the
    // pieces of one row must add up to kScreenColumns at most.
    char acText[kScreenColumns + 1];
    int iLen;
};

// Appends at iLen and terminates again after each run, so acText is printable between calls. The
// row must start zeroed, as FrameRow row{} does, for the first run to land at index 0.
void Codes(FrameRow& row, BYTE bCode, int iCount) {
    for (int i = 0; i < iCount; ++i) {
        row.acText[row.iLen++] = static_cast<char>(bCode);
    }
    row.acText[row.iLen] = '\0';
}

void Text(FrameRow& row, const char* pcText) {
    for (const char* p = pcText; *p != '\0'; ++p) {
        row.acText[row.iLen++] = *p;
    }
    row.acText[row.iLen] = '\0';
}

void WriteWith(BYTE x, BYTE y, const char* string) {
    gotoxy(x, y);
    for (int i = 0; i < kMaxWriterLength && string[i] != '\0'; ++i) {
        // Where char is signed, code 219 is stored as -37; the cast to BYTE brings back 219 before
        // it reaches the console.
        putch(static_cast<BYTE>(string[i]));
    }
}

// A rule of the information table: left code, 17 fill, middle code, 19 fill, right code.
void TableRule(BYTE y, BYTE bLeft, BYTE bMiddle, BYTE bRight) {
    // The widths add up to 1 + 17 + 1 + 19 + 1 = 39, so the table covers columns 6 to 44 and stays
    // clear of the panel at column 51. Changing a run here means changing the cell texts given to
    // TableRow too.
    FrameRow row{};
    Codes(row, bLeft, 1);
    Codes(row, 205, 17);
    Codes(row, bMiddle, 1);
    Codes(row, 205, 19);
    Codes(row, bRight, 1);
    printxy4(6, y, row.acText);
}

// A row of the information table: label cell and value cell between vertical lines.
void TableRow(BYTE y, const char* pcLabel, const char* pcValue) {
    // Cells are neither padded nor cut: a label must be exactly 17 characters and a value 19, or
    // the vertical lines no longer meet the corners and junctions drawn by TableRule.
    FrameRow row{};
    Codes(row, 179, 1);
    Text(row, pcLabel);
    Codes(row, 179, 1);
    Text(row, pcValue);
    Codes(row, 179, 1);
    printxy4(6, y, row.acText);
}

// Status pictures are 26 characters wide, like kPanelRowBlank, so drawing one fully overwrites the
// previous picture's row without clearing it first.
constexpr auto kWait8 = Picture("..#...#...#...###.#####...");
constexpr auto kWait9 = Picture("..#...#..#.#...#....#.....");
constexpr auto kWait10 = Picture("..#.#.#.#...#..#....#.....");
constexpr auto kWait11 = Picture("..##.##.#####..#....#.....");
constexpr auto kWait12 = Picture("..#...#.#...#.###...#.....");

constexpr auto kOk9 = Picture("....######....##....##....");
constexpr auto kOk10 = Picture("..##......##..##..##......");
constexpr auto kOk11 = Picture("..##......##..####........");
// The letters' bottom row equals their top row; ShowOK likewise uses kOk10 for both row 10 and row
// 12.
constexpr auto kOk13 = kOk9;

constexpr auto kNg8 = Picture("..###....##....#######....");
constexpr auto kNg9 = Picture("..##.#...##...##..........");
constexpr auto kNg10 = Picture("..##..#..##...##.#####....");
constexpr auto kNg11 = Picture("..##...#.##...##....##....");
constexpr auto kNg12 = Picture("..##....###.....###.##....");

constexpr auto kLogo1 = Picture("...##..####.#....#####...");
constexpr auto kLogo2 = Picture("..#..#.#....#......#.....");
constexpr auto kLogo3 = Picture("..#..#.###..#......#.....");
constexpr auto kLogo4 = Picture("..#.,#.#....#......#.....");
constexpr auto kLogo5 = Picture("...##^.####.####...#.....");

constexpr const char* kPanelRowBlank = "                          ";  // 26: the whole panel width

}  // namespace

// The pointers stay valid for the whole run because the arrays behind them have static storage.
const char* const kLogoRows[5] = {kLogo1.data(), kLogo2.data(), kLogo3.data(), kLogo4.data(),
                                  kLogo5.data()};
const char kMakerLine[] = " QELT Storage Corporation";
const char kDepartmentLine[] = " Engineering Design Dept.";
const char kPanelBlank[] = "                         ";

void printxy1(BYTE x, BYTE y, const char* string) {
    textcolor(14);
    textbackground(1);
    WriteWith(x, y, string);
    textcolor(15);
    textbackground(0);
}

// Leaves the background alone, so the panel appears on the black that the other three writers set
// when they finish.
void printxy2(BYTE x, BYTE y, const char* string) {
    textcolor(11);
    WriteWith(x, y, string);
    textcolor(15);
}

void printxy3(BYTE x, BYTE y, const char* string) {
    textcolor(15);
    textbackground(9);
    WriteWith(x, y, string);
    textcolor(15);
    textbackground(0);
}

void printxy4(BYTE x, BYTE y, const char* string) {
    textcolor(15);
    textbackground(13);
    WriteWith(x, y, string);
    textcolor(15);
    textbackground(0);
}

void ShowBox() {
    clrscr();
    setcursortype(CursorShape::kHidden);

    printxy1(1, 1,
             " E-IDE/ATAPI QELT CD-RW/DVD-ROM Drive (KM7) FLASH Program, Ver1.01 Rev1 (03/11) ");
    printxy1(1, 2,
             " Use only an image made for this drive model and keep the PC powered until done ");
    // One blank, 78 line codes and one blank make 80 characters, the same width as the two title
    // lines above.
    FrameRow rule{};
    Text(rule, " ");
    Codes(rule, 196, 78);
    Text(rule, " ");
    printxy1(1, 3, rule.acText);

    printxy2(10, 5, "<<< MAX 52X WRITE SPEED TRAY TYPE QELT CD-RW/DVD-ROM DRIVE >>>");

    constexpr const char* kBlankValue = "                   ";
    TableRule(7, 213, 209, 184);
    TableRow(8, "    FILE NAME    ", kBlankValue);
    TableRow(9, "  DRIVE on PORT  ", kBlankValue);
    TableRule(10, 198, 216, 181);
    TableRow(11, "     VENDOR      ", kBlankValue);
    TableRow(12, "     MODEL       ", kBlankValue);
    TableRule(13, 198, 216, 181);
    TableRow(14, " BEFORE FIRMWARE ", " AFTER FIRMWARE    ");
    TableRow(15, " Rev.            ", " Rev.              ");
    TableRow(16, " date.           ", " date.             ");
    TableRule(17, 212, 207, 190);

    // 1 + 35 + 9 + 34 + 1 = 80: the caption takes 9 columns, so the two runs beside it must total
    // 69 to keep the right corner in column 80.
    FrameRow top{};
    Codes(top, 201, 1);
    Codes(top, 205, 35);
    Text(top, " Message ");
    Codes(top, 205, 34);
    Codes(top, 187, 1);
    printxy3(1, 21, top.acText);
    FrameRow middle{};
    Codes(middle, 186, 1);
    Codes(middle, ' ', 78);
    Codes(middle, 186, 1);
    printxy3(1, 22, middle.acText);
    FrameRow bottom{};
    Codes(bottom, 200, 1);
    Codes(bottom, 205, 78);
    Codes(bottom, 188, 1);
    printxy3(1, 23, bottom.acText);

    // Has to follow the middle row, whose 78 blanks would otherwise wipe it out.
    printxy3(7, 22, "Please, Do Not Turn Off The Power During The Program is Executing !");
}

// Writes rows 8 to 12 and 14 only; whatever stands in rows 13, 15 and 16 remains.
void ShowWait() {
    printxy2(kPanelColumn, 8, kWait8.data());
    printxy2(kPanelColumn, 9, kWait9.data());
    printxy2(kPanelColumn, 10, kWait10.data());
    printxy2(kPanelColumn, 11, kWait11.data());
    printxy2(kPanelColumn, 12, kWait12.data());
    printxy2(kPanelColumn, 14, "  ...Now, Downloading...  ");
}

// Covers all of rows 8 to 16. The letters sit one row lower than those of ShowWait, so row 8 is
// blanked to remove the old top row, and row 14 to remove the download caption.
void ShowOK() {
    printxy2(kPanelColumn, 8, kPanelRowBlank);
    printxy2(kPanelColumn, 9, kOk9.data());
    printxy2(kPanelColumn, 10, kOk10.data());
    printxy2(kPanelColumn, 11, kOk11.data());
    printxy2(kPanelColumn, 12, kOk10.data());
    printxy2(kPanelColumn, 13, kOk13.data());
    printxy2(kPanelColumn, 14, kPanelRowBlank);
    printxy2(kPanelColumn, 15, kPanelRowBlank);
    printxy2(kPanelColumn, 16, kPanelRowBlank);
}

// Also repaints rows 8 to 16 completely, so nothing of an earlier panel shows through, whichever
// was drawn last.
void ShowNG() {
    printxy2(kPanelColumn, 8, kNg8.data());
    printxy2(kPanelColumn, 9, kNg9.data());
    printxy2(kPanelColumn, 10, kNg10.data());
    printxy2(kPanelColumn, 11, kNg11.data());
    printxy2(kPanelColumn, 12, kNg12.data());
    printxy2(kPanelColumn, 13, kPanelRowBlank);
    printxy2(kPanelColumn, 14, "  ....Fail to Update....  ");
    printxy2(kPanelColumn, 15, kPanelRowBlank);
    printxy2(kPanelColumn, 16, kPanelRowBlank);
}

void ShowBootMsg() {
    // Starts at the same cell as the power warning from ShowBox and is padded with blanks to the
    // same length, so no part of the warning is left over.
    printxy3(7, 22, "                    >>> Please REBOOT your PC ! <<<                ");
}

}  // namespace km7
