// The guard word setting: one to four hex digits, with or without 0x; anything else refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "drive/atapi.hpp"
#include "drive/guard_word.hpp"

namespace km7 {
namespace {

struct GuardText {
    const char* text;
    std::optional<WORD> value;
};

class ParseGuardWordTest : public ::testing::TestWithParam<GuardText> {};

TEST_P(ParseGuardWordTest, ReadsTheWholeTextAsHex) {
    EXPECT_EQ(ParseGuardWord(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseGuardWordTest,
    ::testing::Values(GuardText{"1234", 0x1234}, GuardText{"0x1234", 0x1234},
                      GuardText{"0X5a7C", 0x5A7C}, GuardText{"ffff", 0xFFFF},
                      GuardText{"F", 0x000F}, GuardText{"0", 0x0000}, GuardText{"0x0", 0x0000},
                      GuardText{"00A5", 0x00A5},
                      // refused: empty, prefix alone, five digits, blanks, sign, not hex
                      GuardText{"", std::nullopt}, GuardText{"0x", std::nullopt},
                      GuardText{"12345", std::nullopt}, GuardText{"0x10000", std::nullopt},
                      GuardText{" 1234", std::nullopt}, GuardText{"1234 ", std::nullopt},
                      GuardText{"-1", std::nullopt}, GuardText{"+12", std::nullopt},
                      GuardText{"12G4", std::nullopt}, GuardText{"x12", std::nullopt},
                      GuardText{"0x0x12", std::nullopt}, GuardText{"12\n", std::nullopt}));

TEST(GuardWordTest, NoTextIsRefused) { EXPECT_EQ(ParseGuardWord(nullptr), std::nullopt); }

}  // namespace
}  // namespace km7
