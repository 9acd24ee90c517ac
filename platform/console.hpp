// The 80 x 25 text console as a model: every operation acts on the cells; renderers show it.
// Columns and rows count from 1. Characters are code-page-437 bytes.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/types.hpp"

namespace km7 {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

enum class CursorShape { kHidden, kNormal };

struct Cell {
    BYTE ch = ' ';
    BYTE fg = 7;  // 0-15
    BYTE bg = 0;  // 0-7: the console keeps three bits of a background colour
};

struct ScreenModel {
    std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells{};
    int cursorX = 1;
    int cursorY = 1;
    BYTE textColor = 7;
    BYTE backColor = 0;
    CursorShape shape = CursorShape::kNormal;

    const Cell& At(int x, int y) const { return cells[y - 1][x - 1]; }
    // The row's characters as CP437 bytes, 80 of them.
    std::string RowText(int y) const;
};

const ScreenModel& Screen();
// Back to the start-up screen: blanks in light grey on black, cursor at 1,1, normal shape.
void ResetConsole();
// Called after every console operation that changed the model (terminal mirror).
void SetConsoleObserver(std::function<void()> observer);

void clrscr();
void textcolor(int color);
void textbackground(int color);
void gotoxy(int x, int y);
void putch(int ch);
// printf-style at the cursor: "%s", "%d", "%02d", "%04X", "%%"; "\b" one column left without
// erasing, "\r" to column 1, "\n" to column 1 of the next row. Characters replace the cells'
// contents and keep the cells' colours. Moving below row 25 scrolls the screen up.
void cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setcursortype(CursorShape shape);

}  // namespace km7
