// km7-sim hands --verify on: the simulated chip, given as the image's own contents with
// --flash-in, compared with the image. The run's log shows identification and reads alone, the
// report counts no erase and no program, and the flash goes out as it came in; a changed byte
// ends with 245 and its address on standard error.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/screen_dump.hpp"
#include "tests/support/chip_state_lines.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

constexpr std::size_t kChipBytes = 0x40000;  // row 21, 256 KB

struct SimVerify {
    const char* what;
    bool hex;
    std::optional<DWORD> changedAt;  // the flash byte there is 0xC3 where the image has 0x3C
    int status;
    int row;            // the screen row that shows `shown`
    const char* shown;  // from its column 22
    const char* err;
};

void PrintTo(const SimVerify& c, std::ostream* os) { *os << c.what; }

const SimVerify kRuns[] = {
    {"the chip's own binary image", false, std::nullopt, 0, 20,
     "      >> FIRMWARE VERIFY DONE ! <<",
     "km7: flash 0x20000-0x3FFFF was not compared: the image's windows are 0x00000-0x1FFFF.\n"},
    {"the chip's own HEX image", true, std::nullopt, 0, 20, "      >> FIRMWARE VERIFY DONE ! <<",
     "km7: flash 0x20000-0x3FFFF was not compared: the image's windows are 0x00000-0x1FFFF.\n"},
    {"one byte changed in the flash-in file", false, 0x1ABCD, 245, 22, "verify flash failed!",
     "km7: 1 byte of the flash differs from the image, the first at flash address 0x1ABCD, "
     "which holds C3 where the image has 3C.\n"},
};

class Km7SimVerify : public ::testing::TestWithParam<SimVerify> {};

TEST_P(Km7SimVerify, ComparesAndWritesNothing) {
    const SimVerify& c = GetParam();
    FreshDirectory directory("sim-verify");
    TestImage image(2, 9);
    image.PlaceIdentity(0x300, Identity{});
    image.Bytes()[0] = 0x00;  // a binary image that begins with ':' is refused as HEX
    if (c.changedAt) {
        image.Bytes()[*c.changedAt] = 0x3C;
    }
    std::string flash(image.Bytes().begin(), image.Bytes().end());
    flash.resize(kChipBytes, '\x5A');
    if (c.changedAt) {
        flash[*c.changedAt] = '\xC3';
    }
    WriteFileBytes("in.bin", flash);
    std::vector<std::string> args{"--chip",      "21",       "--flash-in", "in.bin",   "--log",
                                  "run.log",     "--report", "report.txt", "--screen", "screen.txt",
                                  "--flash-out", "out.bin",  "--verify",   "fw"};
    if (c.hex) {
        image.WriteHex("FW.HEX");
    } else {
        image.WriteBinary("FW.KBN");
        args.push_back("b");
    }

    const ToolRun run = RunTool("km7-sim", args);

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(WithoutChipState(run.err), c.err);
    std::string error;
    const std::optional<ScreenModel> screen = ReadScreenDump("screen.txt", &error);
    ASSERT_TRUE(screen.has_value()) << error;
    EXPECT_EQ(screen->RowText(c.row).substr(21, std::string(c.shown).size()), c.shown);
    EXPECT_TRUE(ReadFileBytes("out.bin") == flash) << "the flash changed";
    const std::string report = ReadFileBytes("report.txt");
    EXPECT_NE(report.find("\nerases=0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nprograms=0\n"), std::string::npos) << report;

    // Identification, then reads of the image's windows from their start, and nothing else.
    const std::vector<std::string> log = SplitLines(ReadFileBytes("run.log"));
    ASSERT_EQ(log.size(), 6u) << ReadFileBytes("run.log");
    EXPECT_EQ(log[1], "flash mode entered, drive 1");
    EXPECT_EQ(log[2], "chip IDs AD B0: row 21, HYUNDAI(HY29F002T)");
    EXPECT_EQ(log[3].substr(0, 18), "read 0x00000-0x1FF") << log[3];
    EXPECT_EQ(log[4], "flash mode left, drive 1");
    EXPECT_EQ(log[5], "exit " + std::to_string(c.status));
}

INSTANTIATE_TEST_SUITE_P(Runs, Km7SimVerify, ::testing::ValuesIn(kRuns));

}  // namespace
}  // namespace km7::test
