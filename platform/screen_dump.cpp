/*
 * Writes a console model as a text dump and reads such a dump back into a model. FormatScreenDump
 * lays out the character rows, the "fg" block, the "bg" block and the cursor line; DumpParser
 * walks the same 78 lines in the same order and fills one model as it goes. The layout is fixed in
 * both directions, so a change to the writer needs the matching change in the parser. Parsing
 * stops at the first fault, and the half-filled model is dropped.
 */
#include "platform/screen_dump.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/screen_text.hpp"

namespace km7 {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// `colour` selects the field, &Cell::fg or &Cell::bg, so one loop serves both blocks. The mask
// keeps the index inside the 16 digits: 0x1F would give F.
std::string ColourRow(const ScreenModel& screen, int y, BYTE Cell::*colour) {
    std::string row;
    for (int x = 1; x <= kScreenColumns; ++x) {
        row.push_back(kHexDigits[screen.At(x, y).*colour & 0x0F]);
    }
    return row;
}

// The dump's lines, without their line ends (LF, or CR LF).
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The lines are views into `text` and copy nothing, so the caller's characters must outlive
    // them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // A final LF starts no further line: "a\nb\n" and "a\nb" both give two lines, while
        // "a\n\n" gives "a" and an empty one.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Code points of well-formed UTF-8 of up to three bytes (all of code page 437 lies there).
bool DecodeUtf8(std::string_view text, std::vector<char32_t>* out) {
    // Indexed by the number of continuation bytes. C1 81 decodes to 0x41, below the 0x80 that a
    // two-byte form must reach, and is refused.
    constexpr char32_t kSmallestOfLength[] = {0, 0x80, 0x800};
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i++]);
        std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : 2;
        // The count above is 2 for stray continuation bytes and for leads from F0 as well; both
        // are turned away here. `i` is already past the lead, so the last test catches a sequence
        // cut off by the end of the line.
        if ((lead >= 0x80 && lead < 0xC0) || lead >= 0xF0 || text.size() - i < extra) {
            return false;
        }
        char32_t cp = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : (lead & 0x0F);
        for (std::size_t k = 0; k < extra; ++k) {
            auto next = static_cast<unsigned char>(text[i++]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E2 96 88 goes from 0x2 to 0x96 to 0x2588.
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp < kSmallestOfLength[extra]) {
            return false;  // an overlong form
        }
        out->push_back(cp);
    }
    return true;
}

// Checks and reads one dump. It holds views into the text and a borrowed `error`, so both must
// live until Parse returns, and `error` must not be null because Fail writes through it. Line
// numbers count from 1, as the messages show them.
class DumpParser {
public:
    DumpParser(std::string_view text, std::string* error)
        : lines_(SplitLines(text)), error_(error) {}

    std::optional<ScreenModel> Parse() {
        ScreenModel screen;
        // Checked before anything else, since Line does no range check: with 78 lines present,
        // every number used below is valid.
        if (lines_.size() != 3 * kScreenRows + 3) {
            Fail(0, "a dump has " + std::to_string(3 * kScreenRows + 3) + " lines, not " +
                        std::to_string(lines_.size()));
            return std::nullopt;
        }
        for (int y = 1; y <= kScreenRows; ++y) {
            if (!ParseCharacters(y, &screen)) {
                return std::nullopt;
            }
        }
        if (!ParseColours(kScreenRows + 1, "fg", 15, &Cell::fg, &screen) ||
            !ParseColours(2 * kScreenRows + 2, "bg", 7, &Cell::bg, &screen) ||
            !ParseCursor(3 * kScreenRows + 3, &screen)) {
            return std::nullopt;
        }
        return screen;
    }

private:
    // Returns false so that a caller can report and leave in one statement. Line number 0 stands
    // for the dump as a whole and adds no "line N: " prefix.
    bool Fail(int lineNumber, const std::string& what) {
        *error_ = lineNumber == 0 ? what : "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    }

    std::string_view Line(int lineNumber) const {
        return lines_[static_cast<std::size_t>(lineNumber - 1)];
    }

    bool ParseCharacters(int y, ScreenModel* screen) {
        std::vector<char32_t> codePoints;
        if (!DecodeUtf8(Line(y), &codePoints)) {
            return Fail(y, "not UTF-8");
        }
        // Counts code points, not bytes: a character of three bytes still fills one cell.
        if (codePoints.size() != kScreenColumns) {
            return Fail(y, "80 characters expected");
        }
        for (int x = 1; x <= kScreenColumns; ++x) {
            int code = Cp437FromUnicode(codePoints[static_cast<std::size_t>(x - 1)]);
            if (code < 0) {
                return Fail(y, "character " + std::to_string(x) + " is not in code page 437");
            }
            screen->cells[y - 1][x - 1].ch = static_cast<BYTE>(code);
        }
        return true;
    }

    // The heading at `headingLine`, then one row of colours for each screen row.
    bool ParseColours(int headingLine, std::string_view heading, int highest, BYTE Cell::*colour,
                      ScreenModel* screen) {
        if (Line(headingLine) != heading) {
            // Built step by step: gcc 12 at -O3 sees a false overlap in the one-line sum.
            std::string message = "\"";
            message.append(heading);
            message.append("\" expected");
            return Fail(headingLine, message);
        }
        for (int y = 1; y <= kScreenRows; ++y) {
            int lineNumber = headingLine + y;
            std::string_view line = Line(lineNumber);
            if (line.size() != kScreenColumns) {
                return Fail(lineNumber, "80 hex digits expected");
            }
            for (int x = 1; x <= kScreenColumns; ++x) {
                int value = HexValue(line[static_cast<std::size_t>(x - 1)]);
                // `highest` is 15 for text and 7 for backgrounds, so an 8 passes in the "fg" block
                // and fails in the "bg" block.
                if (value < 0 || value > highest) {
                    return Fail(lineNumber,
                                "colour " + std::to_string(x) + " is not 0-" + kHexDigits[highest]);
                }
                screen->cells[y - 1][x - 1].*colour = static_cast<BYTE>(value);
            }
        }
        return true;
    }

    bool ParseCursor(int lineNumber, ScreenModel* screen) {
        std::istringstream in{std::string(Line(lineNumber))};
        std::string word;
        std::string shape;
        int column = 0;
        int row = 0;
        char rest = 0;
        // The reads come first, so the comparisons see values only when all four fields were
        // there. `in >> rest` succeeds on anything but white space after the shape: "cursor 1 1
        // normal x" is refused, trailing blanks are not.
        if (!(in >> word >> column >> row >> shape) || word != "cursor" || in >> rest ||
            column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows ||
            (shape != "hidden" && shape != "normal")) {
            return Fail(lineNumber, "\"cursor COL ROW hidden|normal\" expected");
        }
        screen->cursorX = column;
        screen->cursorY = row;
        screen->shape = shape == "hidden" ? CursorShape::kHidden : CursorShape::kNormal;
        return true;
    }

    // Takes lower case too, though ColourRow writes upper case; -1 marks any other character.
    static int HexValue(char digit) {
        if (digit >= '0' && digit <= '9') {
            return digit - '0';
        }
        if (digit >= 'A' && digit <= 'F') {
            return digit - 'A' + 10;
        }
        if (digit >= 'a' && digit <= 'f') {
            return digit - 'a' + 10;
        }
        return -1;
    }

    std::vector<std::string_view> lines_;
    std::string* error_;
};

}  // namespace

std::string FormatScreenDump(const ScreenModel& screen) {
    std::string dump;
    for (int y = 1; y <= kScreenRows; ++y) {
        dump += RowAsUtf8(screen, y) + '\n';
    }
    dump += "fg\n";
    for (int y = 1; y <= kScreenRows; ++y) {
        dump += ColourRow(screen, y, &Cell::fg) + '\n';
    }
    dump += "bg\n";
    for (int y = 1; y <= kScreenRows; ++y) {
        dump += ColourRow(screen, y, &Cell::bg) + '\n';
    }
    dump += "cursor " + std::to_string(screen.cursorX) + ' ' + std::to_string(screen.cursorY) +
            (screen.shape == CursorShape::kHidden ? " hidden\n" : " normal\n");
    return dump;
}

bool WriteScreenDump(const std::string& path, const ScreenModel& screen) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << FormatScreenDump(screen);
    // Closing flushes the buffer, so a write error that shows only then still reaches the result.
    // A failed open needs no test of its own: the stream stays in its failed state.
    out.close();
    return static_cast<bool>(out);
}

std::optional<ScreenModel> ParseScreenDump(std::string_view text, std::string* error) {
    std::string ignored;
    // Gives the parser a string to write to even when the caller wants no message.
    return DumpParser(text, error != nullptr ? error : &ignored).Parse();
}

std::optional<ScreenModel> ReadScreenDump(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) {
            *error = "cannot read " + path;
        }
        return std::nullopt;
    }
    // An empty file reads as an empty string and fails the line count. The views into `text` end
    // with the parser, before `text` does.
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ParseScreenDump(text, error);
}

}  // namespace km7
