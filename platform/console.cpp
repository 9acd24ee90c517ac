/*
 * Keeps the one screen model of the process and changes its cells, cursor and colours in memory.
 * Output goes through CursorCell and then Advance, which wraps at the last column and scrolls at
 * the last row, so the cursor stays within the cells. Operations that alter what shows end in
 * Changed, which calls the observer; the colour setters alter only what later output and clearing
 * use, and do not call it.
 */
#include "platform/console.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace km7 {
namespace {

ScreenModel screen;
std::function<void()> observer;

void Changed() {
    if (observer) {
        observer();
    }
}

void ScrollUp() {
    for (int row = 0; row + 1 < kScreenRows; ++row) {
        screen.cells[row] = screen.cells[row + 1];
    }
    // The new bottom row takes the current colours, not those of the row above it.
    for (auto& cell : screen.cells[kScreenRows - 1]) {
        cell = Cell{' ', screen.textColor, screen.backColor};
    }
}

void NewLine() {
    screen.cursorX = 1;
    if (screen.cursorY == kScreenRows) {
        ScrollUp();
    } else {
        ++screen.cursorY;
    }
}

// The wrap comes at once, not with the next character: one written at 80,25 scrolls the screen
// straight away.
void Advance() {
    if (screen.cursorX == kScreenColumns) {
        NewLine();
    } else {
        ++screen.cursorX;
    }
}

Cell& CursorCell() { return screen.cells[screen.cursorY - 1][screen.cursorX - 1]; }

}  // namespace

std::string ScreenModel::RowText(int y) const {
    std::string text;
    for (const Cell& cell : cells[y - 1]) {
        text.push_back(static_cast<char>(cell.ch));
    }
    return text;
}

const ScreenModel& Screen() { return screen; }

void ResetConsole() {
    screen = ScreenModel{};
    Changed();
}

void SetConsoleObserver(std::function<void()> newObserver) { observer = std::move(newObserver); }

void clrscr() {
    for (auto& row : screen.cells) {
        for (auto& cell : row) {
            cell = Cell{' ', screen.textColor, screen.backColor};
        }
    }
    screen.cursorX = 1;
    screen.cursorY = 1;
    Changed();
}

void textcolor(int color) { screen.textColor = static_cast<BYTE>(color & 0x0F); }

// Keeps three bits, so 12 becomes 4.
void textbackground(int color) { screen.backColor = static_cast<BYTE>(color & 0x07); }

void gotoxy(int x, int y) {
    if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) {
        return;  // outside the screen: the cursor stays, as on the console of old
    }
    screen.cursorX = x;
    screen.cursorY = y;
    Changed();
}

// Stores any code as a character, 8, 10 and 13 too, which cprintf takes as cursor moves. Unlike
// cprintf, it also gives the cell the current colours.
void putch(int ch) {
    CursorCell() = Cell{static_cast<BYTE>(ch), screen.textColor, screen.backColor};
    Advance();
    Changed();
}

void cprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        return;
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);

    for (int i = 0; i < length; ++i) {
        char ch = text[static_cast<std::size_t>(i)];
        if (ch == '\b') {
            if (screen.cursorX > 1) {
                --screen.cursorX;
            }
        } else if (ch == '\r') {
            screen.cursorX = 1;
        } else if (ch == '\n') {
            NewLine();
        } else {
            CursorCell().ch = static_cast<BYTE>(ch);
            Advance();
        }
    }
    // Called once for the whole text, so the observer does not see it half written.
    Changed();
}

void setcursortype(CursorShape shape) {
    screen.shape = shape;
    Changed();
}

}  // namespace km7
