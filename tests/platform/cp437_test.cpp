// Code page 437 as Unicode: one known code from every line of the table, and the way back.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.hpp"

namespace km7 {
namespace {

// Checks the table in both directions: a code becomes a Unicode character, written out as UTF-8 in
// the first test, and Cp437FromUnicode finds the code again or gives -1 for a character the table
// lacks. Code 0 is the exception, since it shows as a space and so reads back as 32.
TEST(Cp437Test, KnownCodesShowAsTheirUnicodeCharacters) {
    struct Case {
        int code;
        const char* utf8;
    };
    for (Case c :
         {Case{0x01, "☺"}, Case{0x1A, "→"}, Case{0x20, " "},      Case{0x41, "A"}, Case{0x5C, "\\"},
          Case{0x7E, "~"}, Case{0x7F, "⌂"}, Case{0x80, "Ç"},      Case{0x9F, "ƒ"}, Case{0xA0, "á"},
          Case{179, "│"},  Case{181, "╡"},  Case{184, "╕"},       Case{186, "║"},  Case{187, "╗"},
          Case{188, "╝"},  Case{190, "╛"},  Case{196, "─"},       Case{198, "╞"},  Case{200, "╚"},
          Case{201, "╔"},  Case{205, "═"},  Case{207, "╧"},       Case{209, "╤"},  Case{212, "╘"},
          Case{213, "╒"},  Case{216, "╪"},  Case{219, "█"},       Case{220, "▄"},  Case{223, "▀"},
          Case{0xE0, "α"}, Case{0xFE, "■"}, Case{0xFF, "\u00A0"}, Case{0x00, " "}}) {
        // A new string each time, because the function appends.
        std::string out;
        AppendCp437AsUtf8(out, static_cast<BYTE>(c.code));
        EXPECT_EQ(out, c.utf8) << c.code;
    }
}

TEST(Cp437Test, EveryCodeButZeroReadsBackAsItself) {
    for (int code = 1; code < 256; ++code) {
        EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(static_cast<BYTE>(code))), code);
    }
    EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(0)), 32);  // both show as a blank
    EXPECT_EQ(Cp437FromUnicode(U'\u0100'), -1);
    // Code 9 shows as a symbol, as code 1 does, so the tab character itself has no code.
    EXPECT_EQ(Cp437FromUnicode(U'\t'), -1);
}

}  // namespace
}  // namespace km7
