// The man page made from help texts: its sections, in order, with the help's own words.
#include "tools/man/man_page.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

namespace km7::mantool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Renders man pages from small help texts and compares the roff that comes out. This helper fills
// in the fields that the tests share, and each test then sets the optional ones, such as the
// see-also list and notes, before it calls RenderManPage. The first test compares a whole page, so
// any change of wording, order or escaping shows up there; the second looks for fragments of a
// page built from two helps.
PageSource ToolPage(int section, std::vector<HelpSource> texts) {
    PageSource page;
    page.name = "tool";
    page.section = section;
    page.summary = "does it";
    page.version = "v1";
    page.texts = std::move(texts);
    return page;
}

TEST(ManPage, OneHelpGivesEverySection) {
    PageSource page = ToolPage(1, {{"",
                                    "usage: tool [-a X] FILE\n"
                                    "Does a thing to FILE.\n"
                                    "\n"
                                    "  -a X  the x\n"
                                    "\n"
                                    "Exit status: 0 done.\n"}});
    page.seeAlso = {"km7(8)", "km7-sim(1)"};
    page.guideNote = "Read the guide.";
    // The .TP width follows the help's own layout: "-a X" and the two blanks after it make 6n. In
    // the synopsis the blank between an option and its argument is escaped, so that roff does not
    // break the line there. Each see-also entry is split into a name and a section for .BR.
    EXPECT_EQ(RenderManPage(page),
              ".\\\" Written by the build from the texts that tool --help prints; change those, "
              "not this page.\n"
              ".TH \"TOOL\" 1 \"\" \"v1\" \"User Commands\"\n"
              ".nh\n"
              ".ad l\n"
              ".SH NAME\n"
              "tool \\- does it\n"
              ".SH SYNOPSIS\n"
              ".in +4n\n"
              ".ti -4n\n"
              "\\fBtool\\fR [\\-a\\ X] FILE\n"
              ".in\n"
              ".SH DESCRIPTION\n"
              ".PP\n"
              "Does a thing to FILE.\n"
              ".SH OPTIONS\n"
              ".TP 6n\n"
              "\\fB\\-a X\\fR\n"
              "the x\n"
              ".SH EXIT STATUS\n"
              ".PP\n"
              "Exit status: 0 done.\n"
              ".SH SEE ALSO\n"
              ".BR km7 (8),\n"
              ".BR km7\\-sim (1)\n"
              ".PP\n"
              "Read the guide.\n");
    EXPECT_EQ(ManFileName(page), "tool.1");
}

// A help that opens with its list of commands is description throughout; the commands' helps
// follow in a section of their own; without an "Exit status" paragraph the sentences that give
// a status make the section.
TEST(ManPage, CommandHelpsAndStatusSentences) {
    // The first help has an empty heading and stands for the page itself; the heading of the
    // second, "tool run", becomes a subsection title under furtherHeading.
    PageSource page = ToolPage(8, {{"",
                                    "usage: tool CMD\n"
                                    "\n"
                                    "  run  runs\n"
                                    "\n"
                                    "One thing. It ends with status 3 when\n"
                                    "late. Nothing else.\n"},
                                   {"tool run",
                                    "usage: tool run X\n"
                                    "\n"
                                    "Runs X.\n"}});
    page.furtherHeading = "COMMANDS";
    page.statusNote = "Else see km7(8).";
    page.seeAlso = {"km7(8)"};
    const std::string roff = RenderManPage(page);
    EXPECT_THAT(roff, HasSubstr(".TH \"TOOL\" 8 \"\" \"v1\" \"System Manager's Manual\"\n"));
    // The usage lines of both helps share one synopsis, each with its own .ti to start it left of
    // the indented text.
    EXPECT_THAT(roff, HasSubstr(".ti -4n\n\\fBtool\\fR CMD\n.ti -4n\n\\fBtool\\fR run X\n.in\n"));
    EXPECT_THAT(roff, HasSubstr(".SH DESCRIPTION\n.TP 5n\n\\fBrun\\fR\nruns\n.PP\nOne thing."));
    // Searches the whole page, so an OPTIONS heading would be noticed in any place.
    EXPECT_THAT(roff, Not(HasSubstr(".SH OPTIONS")));
    EXPECT_THAT(roff, HasSubstr(".SH \"COMMANDS\"\n.SS \"tool run\"\n.PP\nRuns X.\n"));
    // The status sentence runs over two lines of the help and is taken out whole, without its
    // neighbours "One thing." and "Nothing else."; statusNote follows as a paragraph of its own.
    EXPECT_THAT(roff, HasSubstr(".SH EXIT STATUS\n.PP\nIt ends with status 3 when late.\n"
                                ".PP\nElse see km7(8).\n.SH SEE ALSO\n"));
}

}  // namespace
}  // namespace km7::mantool
