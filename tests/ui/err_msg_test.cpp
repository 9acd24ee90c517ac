// The fatal-error exit: message, NG panel, tidy-up, leave-flash-mode cycles, exit status.
#include <cstdio>
#include <string>

#include "commands/run_state.hpp"
#include "tests/support/legacy_position.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/err_msg.hpp"
#include "ui/screen.hpp"

namespace km7::test {
namespace {

// The error table, typed by hand: each message with its index and the exit status that
// names it.
struct ErrorRow {
    int index;
    const char* message;
    // The exit status is 255 minus the index: index 0 gives 255, index 8 gives 247 and index 15
    // gives 240.
    int status;
};

const ErrorRow kErrorRows[] = {
    {0, "fail to initial IDE port, please reboot PC!", 255},
    {1, "fail to initial IDE port, check the IDE port!", 254},
    {2, "fail to open output file!", 253},
    {3, "fail to open input file!", 252},
    {4, "fail to write output file!", 251},
    {5, "fail to read input file!", 250},
    {6, "input file format mismatched!", 249},
    {7, "fail to read flash!", 248},
    {8, "fail to write flash!", 247},
    {9, "fail to erase flash!", 246},
    {10, "verify flash failed!", 245},
    {11, "fail to allocate memory!", 244},
    {12, "fail to identify the flash type!", 243},
    {13, "flash size is smaller then the selected address!", 242},
    {14, "unsuitable model", 241},
    {15, "unsuitable F/W model", 240},
};

// The run under way, which the error exit tidies through; fresh for each test.
class RunUnderWayTest : public UiTest {
protected:
    // Built with the fixture, before SetUp installs the bus and clock, and destroyed after
    // TearDown. ErrMsg is handed only an index, so the tests prepare this object beforehand and
    // read the outcome back from it.
    RunState run_{CommandRequest{}};
};

class ErrMsgTest : public RunUnderWayTest, public ::testing::WithParamInterface<ErrorRow> {
protected:
    // Writes a small file, closes it again and returns its path. The test reopens it with kfopen,
    // so that the handle is one the error exit can close and OpenFileCount can count.
    std::string OpenImage() {
        std::string path = ::testing::TempDir() + "km7_errmsg_image.bin";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fputs("image", file);
        std::fclose(file);
        return path;
    }
};

TEST_P(ErrMsgTest, ShowsTheMessageTidiesUpLeavesFlashModeAndExits) {
    const int index = GetParam().index;
    ShowBox();
    ShowWait();
    std::string path = OpenImage();
    run_.image._fIn = kfopen(path.c_str(), "rb");
    ASSERT_NE(run_.image._fIn, nullptr);
    // Four blocks in all, two in each array. This test sets check entries 6 and 7 but not 0 to 5,
    // so a release that stopped at the first unfilled entry would fail the block count below.
    run_.image._ppbWBuf[0] = static_cast<BYTE*>(HeapAlloc(0x8000));
    run_.image._ppbWBuf[1] = static_cast<BYTE*>(HeapAlloc(0x8000));
    // A window of the checked image, kept for the run.
    run_.image._ppbChkBuf[6] = static_cast<BYTE*>(HeapAlloc(0x8000));
    run_.image._ppbChkBuf[7] = static_cast<BYTE*>(HeapAlloc(0x8000));
    // With this flag set the exit must send its four port cycles; the last test leaves it alone
    // and expects none.
    run_.link._fgDriveTouched = 1;
    // Both counts are taken after the file and the blocks exist, so the exit must lower them by
    // exactly one and four.
    const int openFiles = OpenFileCount();
    const int liveBlocks = HeapLiveBlocks();
    // Odd indexes move the run to the other port base, even ones keep its default. Index 3
    // therefore expects ports 172, 171 and 177, and index 4 expects 1F2, 1F1 and 1F7.
    if (index % 2 == 1) {
        run_.link._position = LegacyPosition(0x170, 0xA0);
    }
    bus_.Clear();

    std::optional<int> status = RunToExit([&] { ErrMsg(index); });

    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, GetParam().status);

    std::string message = GetParam().message;
    EXPECT_EQ(Text(7, 22, 15), "   >>> ERROR : ");
    EXPECT_EQ(Text(22, 22, static_cast<int>(message.size())), message);
    // First column after the message. The line runs to column 73, and the rest must be blank so
    // that nothing of the power warning shows: "unsuitable model" has 16 characters, so end is 38
    // and 36 blanks follow.
    int end = 22 + static_cast<int>(message.size());
    EXPECT_EQ(Text(end, 22, 74 - end), std::string(static_cast<std::size_t>(74 - end), ' '));
    EXPECT_EQ(Text(80, 22, 1), "\xBA");
    EXPECT_TRUE(Colours(7, 22, 67, 15, 1));

    EXPECT_EQ(Text(51, 8, 26),
              std::string("  \xDB\xDB\xDB    \xDB\xDB    \xDB\xDB\xDB\xDB\xDB\xDB\xDB    "));
    EXPECT_EQ(Text(51, 14, 26), "  ....Fail to Update....  ");

    EXPECT_EQ(run_.image._fIn, nullptr);
    EXPECT_EQ(OpenFileCount(), openFiles - 1);
    EXPECT_EQ(run_.image._ppbWBuf[0], nullptr);
    EXPECT_EQ(run_.image._ppbWBuf[1], nullptr);
    EXPECT_EQ(run_.image._ppbChkBuf[6], nullptr);
    EXPECT_EQ(run_.image._ppbChkBuf[7], nullptr);
    EXPECT_EQ(HeapLiveBlocks(), liveBlocks - 4);

    // The two leading hex digits of the expected port numbers, matching the position chosen above.
    const std::string base = index % 2 == 1 ? "17" : "1F";
    const std::vector<std::string> cycles = bus_.TraceLines();
    ASSERT_EQ(cycles.size(), 4u);
    EXPECT_EQ(cycles[0], "W8 " + base + "2 88");
    EXPECT_EQ(cycles[1], "W8 " + base + "1 03");
    EXPECT_EQ(cycles[2], "W8 " + base + "7 81");
    // Only the direction and port of the final read are compared; the value read is left open.
    EXPECT_EQ(cycles[3].substr(0, 7), "R8 " + base + "7 ");

    // ShowBox hides the cursor, so the exit has to bring back its normal shape and park it below
    // the message line.
    EXPECT_EQ(Screen().cursorX, 1);
    EXPECT_EQ(Screen().cursorY, 23);
    EXPECT_EQ(Screen().shape, CursorShape::kNormal);
    // No reboot line after an error.
    EXPECT_EQ(Screen().RowText(22).find("REBOOT"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryMessage, ErrMsgTest, ::testing::ValuesIn(kErrorRows),
                         [](const ::testing::TestParamInfo<ErrorRow>& info) {
                             // Names each test by its index, because test names must be unique and
                             // cannot hold the spaces and punctuation of the messages.
                             return std::to_string(info.param.index);
                         });

using ErrMsgTidyTest = RunUnderWayTest;

TEST_F(ErrMsgTidyTest, NothingOpenNothingReleased) {
    // The file and buffer entries are left as the new run has them, yet the four leave cycles are
    // still due because the drive counts as touched.
    run_.link._fgDriveTouched = 1;
    const int liveBlocks = HeapLiveBlocks();
    std::optional<int> status = RunToExit([] { ErrMsg(ERR_MODEL); });
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 241);
    EXPECT_EQ(HeapLiveBlocks(), liveBlocks);
    EXPECT_EQ(bus_.TraceLines().size(), 4u);
}

// Refused before the command's first port cycle (the image check): the same screen and status,
// the file closed and the banks released, but the drive was never touched and no leave command
// goes out.
TEST_F(ErrMsgTidyTest, BeforeTheFirstPortCycleNothingIsSent) {
    ShowBox();
    ShowWait();
    // A single block in the first check entry, so the live count must drop by one.
    run_.image._ppbChkBuf[0] = static_cast<BYTE*>(HeapAlloc(0x8000));
    const int liveBlocks = HeapLiveBlocks();
    bus_.Clear();

    std::optional<int> status = RunToExit([] { ErrMsg(ERR_FORMAT); });

    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 249);
    EXPECT_EQ(Text(7, 22, 15), "   >>> ERROR : ");
    EXPECT_EQ(Text(22, 22, 29), "input file format mismatched!");
    EXPECT_EQ(Text(51, 14, 26), "  ....Fail to Update....  ");
    EXPECT_EQ(run_.image._ppbChkBuf[0], nullptr);
    EXPECT_EQ(HeapLiveBlocks(), liveBlocks - 1);
    EXPECT_TRUE(bus_.TraceLines().empty());
    EXPECT_EQ(Screen().cursorX, 1);
    EXPECT_EQ(Screen().cursorY, 23);
    EXPECT_EQ(Screen().shape, CursorShape::kNormal);
}

}  // namespace
}  // namespace km7::test
