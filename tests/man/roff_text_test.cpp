// Text for roff: shown as written, never read as a request or an escape.
#include "tools/man/roff_text.hpp"

#include <gtest/gtest.h>

namespace km7::mantool {
namespace {

// Compares RoffText's result with the roff source written out in a table, one row to a test; the
// row's name becomes part of the test's name. RoffQuoted has a test of its own, because it also
// puts the result between quotation marks.
struct RoffCase {
    const char* name;
    const char* text;
    const char* roff;
};

class RoffTextCases : public ::testing::TestWithParam<RoffCase> {};

TEST_P(RoffTextCases, EscapesWhatRoffWouldRead) {
    EXPECT_EQ(RoffText(GetParam().text), GetParam().roff);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoffTextCases,
                         ::testing::Values(RoffCase{"Hyphens", "--read NAME", "\\-\\-read NAME"},
                                           RoffCase{"Backslash", "a\\b", "a\\eb"},
                                           RoffCase{"LeadingDot", ".hidden", "\\&.hidden"},
                                           RoffCase{"LeadingQuote", "'quoted", "\\&'quoted"},
                                           RoffCase{"InsideTheLine", "x.y 'z'", "x.y 'z'"},
                                           RoffCase{"Empty", "", ""}),
                         [](const ::testing::TestParamInfo<RoffCase>& info) {
                             // GoogleTest allows only letters, digits and underscores here, and
                             // two rows must not share a name.
                             return info.param.name;
                         });

TEST(RoffQuoted, QuotesInsideAreEscaped) {
    EXPECT_EQ(RoffQuoted("say \"hi\" -x"), "\"say \\(dqhi\\(dq \\-x\"");
}

}  // namespace
}  // namespace km7::mantool
