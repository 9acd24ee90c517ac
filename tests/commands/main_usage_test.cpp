// The program's entry on a refused command line: the usage text, status 1, no port touched; or,
// for the program's own options named wrongly, status 2 and the reason, with nothing drawn.
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/recording_bus.hpp"
#include "program/program.hpp"
#include "tests/commands/update_fixture.hpp"
#include "tests/support/exit_capture.hpp"

namespace km7::test {
namespace {

using MainUsageTest = UpdateTest;

// km7::main on "km7 ARGS...", every port cycle recorded.
std::optional<int> RunMain(const std::vector<std::string>& args, RecordingBus& bus) {
    // The bus in place before is kept so that it can be put back, as `bus` lives only as long as
    // the caller's loop pass.
    PortBus* previous = InstallPortBus(&bus);
    // These strings own the bytes that `argv` points into, so the list is filled completely before
    // the first pointer is taken: a later insertion could move the strings and leave the pointers
    // dangling.
    std::vector<std::string> storage{"km7"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) {
        argv.push_back(arg.data());
    }
    std::optional<int> status =
        RunToExit([&] { km7::main(static_cast<int>(argv.size()), argv.data()); });
    InstallPortBus(previous);
    return status;
}

TEST_F(MainUsageTest, RefusedCommandLinesShowUsageAndTouchNoPort) {
    // With the program's name in front, argc comes to 1, 5, 2 and 3.
    const std::vector<std::vector<std::string>> forms = {
        {}, {"fw", "1", "b", "x"}, {"/?"}, {"/?", "3"}};
    for (const auto& form : forms) {
        // googletest runs SetUp once per test, so it is called again here to start each form from
        // the fixture's state and not from the screen the form before left.
        SetUp();
        RecordingBus bus;
        std::optional<int> status = RunMain(form, bus);

        // The four forms have 0, 4, 1 and 2 arguments, so the size printed on a failure tells
        // which one it was.
        EXPECT_EQ(status, std::optional<int>(1)) << form.size();
        EXPECT_TRUE(bus.Events().empty());
        EXPECT_EQ(Text(1, 4, 36), "Usage: km7 <FILENAME> [IDE port] [B]");
        // The main screen, with a forced position's name, was cleared away.
        EXPECT_EQ(Screen().RowText(9).find("SECONDARY"), std::string::npos);
        EXPECT_EQ(Screen().RowText(1).find("E-IDE/ATAPI QELT"), std::string::npos);
        EXPECT_EQ(Screen().cursorX, 1);
        EXPECT_EQ(Screen().cursorY, 13);
        EXPECT_EQ(Screen().shape, CursorShape::kNormal);
    }
}

TEST_F(MainUsageTest, MisusedOwnOptionsEndWithTwoAndTheReasonBeforeTheScreen) {
    struct Refused {
        std::vector<std::string> args;
        const char* err;
    };
    // In turn: a save name that begins with a dash, an own option standing where the image's name
    // belongs, and an image name after `--read NAME`, where only a position may stand.
    const Refused refused[] = {
        {{"--backup", "-old", "fw"},
         "km7: --backup -old: the name to save the chip to begins with \"-\"; give it right after "
         "--backup, such as --backup OLD. Nothing was done.\n"},
        {{"--backup", "old", "--log", "fw"},
         "km7: --log: an image's FILENAME does not begin with \"--\"; the program's own options "
         "are --backup NAME, --read NAME, --verify FILENAME and --channel CMD,CTL, in front of "
         "it. Nothing was "
         "done.\n"},
        {{"--read", "old", "fw"},
         "km7: --read old fw: only a position 1 to 4 may follow --read NAME. Nothing was done.\n"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        SetUp();
        RecordingBus bus;
        ::testing::internal::CaptureStderr();
        const std::optional<int> status = RunMain(c.args, bus);
        // This call also ends the capture. googletest allows one stderr capture at a time, so it
        // has to come before the next pass starts another.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(status, std::optional<int>(2));
        EXPECT_TRUE(bus.Events().empty());
        // Not even the frame was drawn.
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(Screen().RowText(row), std::string(80, ' ')) << "row " << row;
        }
    }
}

}  // namespace
}  // namespace km7::test
