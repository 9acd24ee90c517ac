// The program's own options are told wherever a user looks: each option with its value, and the
// command line it begins, in README and in km7 --help.
#include <gtest/gtest.h>

#include <string>

#include "driver/command_line.hpp"
#include "tests/support/tool_run.hpp"
#include "tools/km7/help_text.hpp"

namespace km7::test {
namespace {

TEST(ProgramOptionsDocs, EachOptionAndItsFormAreInTheReadmeAndTheHelp) {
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

}  // namespace
}  // namespace km7::test
