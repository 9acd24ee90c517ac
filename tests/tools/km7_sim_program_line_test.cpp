// The program's own command line as km7-sim hands it on: the program's own options named
// wrongly end with status 2 before anything runs, and a position that is not a plain 1 to 4
// runs as it is read and is told on standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/screen_dump.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

constexpr const char* kFileNameRule =
    ": an image's FILENAME does not begin with \"--\"; the program's own options are "
    "--backup NAME, --read NAME, --verify FILENAME and --channel CMD,CTL, in front of it\n";
constexpr const char* kReadRule = ": only a position 1 to 4 may follow --read NAME\n";
constexpr const char* kNameRule =
    ": the name to save the chip to begins with \"-\"; give it right ";

struct RefusedLine {
    std::vector<std::string> args;  // after km7-sim's own output options
    std::string err;                // the whole of standard error
};

void PrintTo(const RefusedLine& line, std::ostream* os) {
    for (const std::string& arg : line.args) {
        *os << arg << " ";
    }
}

const RefusedLine kRefusedLines[] = {
    {{"--backup", "OLD", "--log", "x.log", "FW"}, std::string("km7-sim: --log") + kFileNameRule},
    {{"--", "--x", "1"}, std::string("km7-sim: --x") + kFileNameRule},
    {{"--verify", "--x"}, std::string("km7-sim: --x") + kFileNameRule},
    {{"--verify", "FW", "--log", "x.log"}, "km7-sim: --log: options come before the file name\n"},
    {{"--verify=FW", "1", "--chip", "13"}, "km7-sim: --chip: options come before the file name\n"},
    {{"--read", "OLD", "FW"}, std::string("km7-sim: --read OLD FW") + kReadRule},
    {{"--read", "OLD", "--chip", "13"}, std::string("km7-sim: --read OLD --chip 13") + kReadRule},
    {{"--read=OLD", "5"}, std::string("km7-sim: --read OLD 5") + kReadRule},
    {{"--backup", "-x", "FW"},
     std::string("km7-sim: --backup -x") + kNameRule + "after --backup, such as --backup OLD\n"},
    {{"--backup=--log", "FW"},
     std::string("km7-sim: --backup --log") + kNameRule + "after --backup, such as --backup OLD\n"},
};

class Km7SimRefusedLine : public ::testing::TestWithParam<RefusedLine> {};

// Refused before the simulator runs: no screen, the report of an earlier run kept as it was and
// no trace begun, so not one port cycle.
TEST_P(Km7SimRefusedLine, EndsWithTwoAndItsReasonBeforeAnythingRuns) {
    const RefusedLine& line = GetParam();
    const std::string report = TempPath("report.txt");
    WriteFileBytes(report, "a report of an earlier run\n");
    const std::string trace = TempPath("trace.txt");
    std::remove(trace.c_str());
    std::vector<std::string> args{"--report", report, "--trace", trace};
    args.insert(args.end(), line.args.begin(), line.args.end());

    const ToolRun run = RunTool("km7-sim", args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, line.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFileBytes(report), "a report of an earlier run\n");
    EXPECT_FALSE(std::ifstream(trace).is_open());
}

INSTANTIATE_TEST_SUITE_P(Lines, Km7SimRefusedLine, ::testing::ValuesIn(kRefusedLines));

struct HintedPosition {
    const char* drive;     // where the simulated drive sits
    const char* position;  // the position argument
    int status;
    const char* row9;  // the DRIVE on PORT cell: the forced position, or where the search found it
    const char* hint;  // the line on standard error
};

void PrintTo(const HintedPosition& c, std::ostream* os) {
    *os << "--drive " << c.drive << " FW " << c.position;
}

const HintedPosition kHintedPositions[] = {
    // Read as the search: the drive is found where it sits.
    {"4", "5", 0, "SECONDARY SLAVE ", "km7: 5 is not 1 to 4: all four positions are searched\n"},
    {"2", "0", 0, "PRIMARY SLAVE   ", "km7: 0 is not 1 to 4: all four positions are searched\n"},
    {"2", "l", 0, "PRIMARY SLAVE   ", "km7: l is not 1 to 4: all four positions are searched\n"},
    // Read by its leading digits: that position alone, found or not.
    {"1", "257", 0, "PRIMARY MASTER  ", "km7: 257 is read as 1\n"},
    {"1", "3x", 254, "SECONDARY MASTER", "km7: 3x is read as 3\n"},
};

class Km7SimHintedPosition : public ::testing::TestWithParam<HintedPosition> {};

TEST_P(Km7SimHintedPosition, RunsAsReadAndSaysHowItWasRead) {
    const HintedPosition& c = GetParam();
    // A short name, so that the FILE NAME cell stays on its row.
    FreshDirectory directory("hinted");
    TestImage image(1, 7);
    image.PlaceIdentity(0x300, Identity{});
    image.WriteBinary("FW.KBN");
    const std::string screen = TempPath("screen.txt");

    const ToolRun run =
        RunTool("km7-sim", {"--drive", c.drive, "--screen", screen, "fw", c.position, "b"});
    EXPECT_EQ(run.status, c.status) << run.err;
    std::string error;
    const std::optional<ScreenModel> dump = ReadScreenDump(screen, &error);
    ASSERT_TRUE(dump.has_value()) << error;
    EXPECT_EQ(dump->RowText(9).substr(25, 16), c.row9);
    // The first line on standard error; a position with no drive is told after it.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.hint) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Positions, Km7SimHintedPosition, ::testing::ValuesIn(kHintedPositions));

// A plain 1 to 4, and the file type in the position's place, say nothing.
TEST(Km7SimPosition, APlainPositionOrTheTypeLetterSaysNothing) {
    TestImage image(1, 7);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--drive", "3", base, "3", "b"},
          std::vector<std::string>{"--drive", "3", base, "B"}}) {
        const ToolRun run = RunTool("km7-sim", args);
        EXPECT_EQ(run.status, 0) << run.err;
        // Only the line on the chip's rest past the one window: nothing on the position.
        EXPECT_EQ(run.err,
                  "km7: flash 0x10000-0x7FFFF keeps its contents: the update writes the image's "
                  "windows, 0x00000-0x0FFFF, and leaves the rest of the chip as it was.\n");
    }
}

}  // namespace
}  // namespace km7::test
