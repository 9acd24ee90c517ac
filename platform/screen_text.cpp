/*
 * Turns the cells' characters into UTF-8 lines, leaving out colours and cursor.
 */
#include "platform/screen_text.hpp"

#include "platform/cp437.hpp"

namespace km7 {

std::string RowAsUtf8(const ScreenModel& screen, int y) {
    std::string text;
    for (int x = 1; x <= kScreenColumns; ++x) {
        AppendCp437AsUtf8(text, screen.At(x, y).ch);
    }
    return text;
}

std::string FormatScreenText(const ScreenModel& screen) {
    std::string text;
    for (int y = 1; y <= kScreenRows; ++y) {
        std::string row = RowAsUtf8(screen, y);
        // In an all-blank row the search gives npos; npos + 1 wraps to 0 and the whole row goes.
        row.erase(row.find_last_not_of(' ') + 1);
        text += row;
        text += '\n';
    }
    return text;
}

}  // namespace km7
