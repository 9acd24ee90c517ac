// Reading a --help text as a man page's parts: the usage lines, paragraphs, lists with their
// description column, tables kept as laid out, and the exit-status paragraphs.
#include "tools/man/help_text_parse.hpp"

#include <gtest/gtest.h>

namespace km7::mantool {
namespace {

using Kind = HelpBlock::Kind;
using Lines = std::vector<std::string>;

// Gives short help texts to ParseHelp and checks how they divide into synopsis, body blocks and
// exit status. A body block is prose or a table, which hold lines, or a list, which holds terms
// with their descriptions and the indent at which those start. Layout alone decides between these,
// so the blanks inside the test strings matter. A parameterized suite covers the borders between
// paragraphs, and the last test checks the splitting into sentences by itself.
TEST(HelpTextParse, UsageLinesAreTheSynopsisWithTheirContinuations) {
    ParsedHelp parsed = ParseHelp(
        "usage: tool A [B]\n"
        "       tool C\n"
        "              D E\n"
        "Does a thing.\n"
        "Usage: other X\n");
    // Both tool lines start at column 7, right after "usage: ", and so are entries of their own;
    // the line at column 14 is joined to the one before it with a single blank. A usage line that
    // comes after prose still goes to the synopsis.
    EXPECT_EQ(parsed.synopsis, (Lines{"tool A [B]", "tool C D E", "other X"}));
    ASSERT_EQ(parsed.body.size(), 1u);
    EXPECT_EQ(parsed.body[0].kind, Kind::kProse);
    EXPECT_EQ(parsed.body[0].lines, Lines{"Does a thing."});
}

// The description column is where the continuation lines begin: a description one blank after
// its term is split there, and a term too long for the column takes its description below.
TEST(HelpTextParse, ListTermsSplitAtTheDescriptionColumn) {
    ParsedHelp parsed = ParseHelp(
        "  <F>         first\n"
        "              more\n"
        "  --long NAME\n"
        "              desc of long\n"
        "  --read NAME read it\n"
        "              on\n");
    ASSERT_EQ(parsed.body.size(), 1u);
    const HelpBlock& list = parsed.body[0];
    EXPECT_EQ(list.kind, Kind::kList);
    // Counted from the start of the term, not of the line: the descriptions begin at column 14 and
    // the terms at column 2.
    EXPECT_EQ(list.descriptionIndent, 12);
    // Stops the test here if the count is wrong, since the lines below index the items.
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].term, "<F>");
    EXPECT_EQ(list.items[0].description, (Lines{"first", "more"}));
    EXPECT_EQ(list.items[1].term, "--long NAME");
    EXPECT_EQ(list.items[1].description, Lines{"desc of long"});
    // The term ends at column 13 and its description starts at 14, so the gap is no wider than the
    // blank inside the term; only the column tells them apart.
    EXPECT_EQ(list.items[2].term, "--read NAME");
    EXPECT_EQ(list.items[2].description, (Lines{"read it", "on"}));
}

// Without continuation lines the nearest description gives the column; a term that fills the
// space up to it, one blank before, is still split there.
TEST(HelpTextParse, OneLineEntriesTakeTheColumnFromTheirGaps) {
    ParsedHelp parsed = ParseHelp(
        "  a-b     x  y\n"
        "  c=N@M   z\n"
        "  long-na w\n");
    ASSERT_EQ(parsed.body.size(), 1u);
    const HelpBlock& list = parsed.body[0];
    ASSERT_EQ(list.kind, Kind::kPreformatted) << "a second gap inside a description is a table";

    // The same entries with one blank between x and y, which is enough to make them a list.
    parsed = ParseHelp(
        "  a-b     x y\n"
        "  c=N@M   z\n"
        "  long-na w\n");
    ASSERT_EQ(parsed.body.size(), 1u);
    const HelpBlock& entries = parsed.body[0];
    ASSERT_EQ(entries.kind, Kind::kList);
    // The descriptions start at column 10 and the terms at column 2; "long-na" fills seven of the
    // eight columns between.
    EXPECT_EQ(entries.descriptionIndent, 8);
    ASSERT_EQ(entries.items.size(), 3u);
    EXPECT_EQ(entries.items[0].term, "a-b");
    EXPECT_EQ(entries.items[0].description, Lines{"x y"});
    EXPECT_EQ(entries.items[1].term, "c=N@M");
    EXPECT_EQ(entries.items[2].term, "long-na");
    EXPECT_EQ(entries.items[2].description, Lines{"w"});
}

TEST(HelpTextParse, ATableIsKeptAsLaidOut) {
    const Lines table = {"  --v V   1-8 chars   the fields", "  --p P   1-16 chars  blanks",
                         "          more of the last"};
    ParsedHelp parsed = ParseHelp(table[0] + "\n" + table[1] + "\n" + table[2] + "\n");
    ASSERT_EQ(parsed.body.size(), 1u);
    EXPECT_EQ(parsed.body[0].kind, Kind::kPreformatted);
    // The lines are compared with their leading blanks, which a table needs to keep its columns
    // aligned.
    EXPECT_EQ(parsed.body[0].lines, table);
    EXPECT_TRUE(parsed.body[0].items.empty());
}

// One help text and the blocks expected from it, each inner Lines being one block. A list in the
// body is expected as the single line "<list>".
struct ParagraphCase {
    const char* name;
    const char* text;
    std::vector<Lines> body;
    std::vector<Lines> exitStatus;
};

class HelpParagraphs : public ::testing::TestWithParam<ParagraphCase> {};

TEST_P(HelpParagraphs, SplitWhereTheHelpBeginsAnotherPart) {
    const ParagraphCase& c = GetParam();
    ParsedHelp parsed = ParseHelp(c.text);
    std::vector<Lines> body;
    for (const HelpBlock& block : parsed.body) {
        // Whatever is not prose is reduced to a placeholder, so the cases check where the parts
        // divide and not what a list holds.
        body.push_back(block.kind == Kind::kProse ? block.lines : Lines{"<list>"});
    }
    std::vector<Lines> exitStatus;
    for (const HelpBlock& block : parsed.exitStatus) {
        exitStatus.push_back(block.lines);
    }
    EXPECT_EQ(body, c.body);
    EXPECT_EQ(exitStatus, c.exitStatus);
}

// A line ending in a colon becomes a block of its own after "Ends here.", but stays with "Runs
// on", whose sentence is still open. The names become part of the test names, so googletest needs
// them unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpParagraphs,
    ::testing::Values(
        ParagraphCase{"BlankLine", "One.\n\nTwo.\n", {{"One."}, {"Two."}}, {}},
        ParagraphCase{"ExitStatusAfterASentence",
                      "Does things.\nExit status: 0 ok,\n1 not.\n",
                      {{"Does things."}},
                      {{"Exit status: 0 ok,", "1 not."}}},
        ParagraphCase{"ListHeadingAfterASentence",
                      "Ends here.\nHeading:\n  x  y\n",
                      {{"Ends here."}, {"Heading:"}, {"<list>"}},
                      {}},
        ParagraphCase{"ListHeadingInsideASentence",
                      "Runs on\nlike this:\n  x  y\n",
                      {{"Runs on", "like this:"}, {"<list>"}},
                      {}},
        ParagraphCase{"ProseAfterAList", "  x  y\nAfter it.\n", {{"<list>"}, {"After it."}}, {}}),
    [](const ::testing::TestParamInfo<ParagraphCase>& info) { return info.param.name; });

TEST(HelpTextParse, SentencesSpanLines) {
    // A sentence broken over two lines is joined with one blank, and text without a full stop
    // still comes back as a sentence.
    EXPECT_EQ(Sentences({"One. Two", "three. Four."}), (Lines{"One.", "Two three.", "Four."}));
    EXPECT_EQ(Sentences({"No end"}), Lines{"No end"});
}

}  // namespace
}  // namespace km7::mantool
