// What km7 --help tells: the program's own options, as README tells them too (each option with
// its value, and the command line it begins), and the guard word as a placeholder that no drive
// takes.
#include <gtest/gtest.h>

#include <string>

#include "drive/guard_word.hpp"
#include "sim/simulator.hpp"
#include "tests/support/hex4.hpp"
#include "tests/support/tool_run.hpp"
#include "tools/km7/help_text.hpp"
#include "ui/command_line.hpp"

namespace km7::test {
namespace {

TEST(Km7HelpText, EachOwnOptionAndItsFormAreInTheHelpAndTheReadme) {
    const std::string readme = ReadFileBytes(std::string(KM7_SOURCE_DIR) + "/README.md");
    ASSERT_FALSE(readme.empty());
    const std::string help = realtool::HelpText();
    for (const ProgramOption& option : kProgramOptions) {
        SCOPED_TRACE(option.pcOption);
        const std::string named = std::string("`") + option.pcOption + " " + option.pcValue + "`";
        const std::string form = std::string("km7 ") + option.pcForm;
        EXPECT_NE(readme.find(named), std::string::npos) << named;
        EXPECT_NE(readme.find("`" + form + "`"), std::string::npos) << form;
        EXPECT_NE(help.find(named.substr(1, named.size() - 2)), std::string::npos) << help;
        EXPECT_NE(help.find(form + "\n"), std::string::npos) << help;
        EXPECT_NE(help.find(option.pcHelp), std::string::npos) << help;
    }
}

// A working word in the help would be copied by whoever reads it; a drive whose own word it is
// not refuses the upgrade packet.
TEST(Km7HelpText, TheGuardWordExampleIsAPlaceholder) {
    const std::string help = realtool::HelpText();
    const std::size_t at = help.find("KM7_GUARD=");
    ASSERT_NE(at, std::string::npos) << help;
    const std::size_t start = at + std::string("KM7_GUARD=").size();
    const std::string example = help.substr(start, help.find_first_of(" ;,\n", start) - start);
    EXPECT_EQ(example, "XXXX");
    EXPECT_FALSE(ParseGuardWord(example.c_str()).has_value());
    EXPECT_EQ(help.find(Hex4(sim::kDefaultGuardWord)), std::string::npos)
        << "the simulator's own word";
}

}  // namespace
}  // namespace km7::test
