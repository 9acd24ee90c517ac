// Progress while km7-sim updates a simulated drive on a terminal, as the user sees it: a
// terminal of 80 x 24 cells follows the screen as it changes, and a terminal that cannot show
// the screen is told each step on a line of its own before the final screen comes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "platform/terminal_renderer.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/test_image.hpp"

namespace km7 {
namespace {

// The title row of the screen, which the final screen begins with.
constexpr char kTitle[] = " E-IDE/ATAPI QELT CD-RW/DVD-ROM Drive (KM7) FLASH Program";

class TerminalProgressSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::TempPath("progress");
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        test::TestImage image(1);
        image.PlaceIdentity(0x100, test::Identity{});
        image.WriteBinary(dir_ + "/FW.KBN");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The update at the primary master, given on the command line, paced: the run takes a
    // little real time, as on a PC.
    pid_t StartUpdate(const char* term) {
        return terminal_.Start("km7-sim", {"--realtime", "--speed", "20", "FW", "1", "b"}, dir_,
                               term);
    }

    // Reads to the end of the run; its exit status, or -1 when it did not exit.
    int Finish(pid_t pid) {
        int wstatus = 0;
        terminal_.ReadUntil(pid, "", &wstatus);
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }

    std::string dir_;
    test::PtySession terminal_;
};

TEST_F(TerminalProgressSimTest, AnEightyByTwentyFourTerminalShowsTheUpdateWhileItRuns) {
    if (!terminal_.Open(80, 24)) {
        GTEST_SKIP() << "no pseudo-terminals on this machine";
    }
    const pid_t pid = StartUpdate("xterm");
    ASSERT_GT(pid, 0);
    int wstatus = 0;
    const bool updating = terminal_.ReadUntil(pid, "Updating", &wstatus);
    const std::string whileRunning = terminal_.Output();
    EXPECT_EQ(Finish(pid), 0) << testing::PrintToString(terminal_.Output());

    // The percentage line shows on the alternate screen, before the run leaves it; the
    // checksum line covers it at the end, so the final screen does not hold it.
    ASSERT_TRUE(updating) << testing::PrintToString(terminal_.Output());
    EXPECT_EQ(whileRunning.rfind(TerminalRenderer::EnterSequence(), 0), 0u);
    EXPECT_EQ(whileRunning.find(TerminalRenderer::LeaveSequence()), std::string::npos);
    EXPECT_EQ(terminal_.Output().find("fewer than"), std::string::npos);
    EXPECT_TRUE(terminal_.ModesAreBack());
}

TEST_F(TerminalProgressSimTest, ADumbTerminalGetsTheStepsAsLinesBeforeTheFinalScreen) {
    if (!terminal_.Open(80, 25)) {
        GTEST_SKIP() << "no pseudo-terminals on this machine";
    }
    const pid_t pid = StartUpdate("dumb");
    ASSERT_GT(pid, 0);
    int wstatus = 0;
    // The first step, read while the run goes on: nothing of the final screen yet.
    const bool found =
        terminal_.ReadUntil(pid, "km7-sim: drive at PRIMARY MASTER, as given", &wstatus);
    EXPECT_EQ(terminal_.Output().find(kTitle), std::string::npos);
    EXPECT_EQ(Finish(pid), 0) << testing::PrintToString(terminal_.Output());
    ASSERT_TRUE(found) << testing::PrintToString(terminal_.Output());

    // Every step in order, each on a line of its own (the terminal turns a line end into CR
    // LF), then the end, then the final screen as plain text, no escape sequence anywhere.
    const std::string& output = terminal_.Output();
    std::size_t at = 0;
    for (const char* line :
         {"km7-sim: drive at PRIMARY MASTER, as given\r\n",
          "km7-sim: chip SST(SST39LV/VF040)(+3.3V), 512 KB\r\n",
          "km7-sim: window 1 of 1: erasing\r\n", "km7-sim: window 1 of 1: writing\r\n",
          "km7-sim: 10%\r\n", "km7-sim: reading the flash back\r\n",
          "km7-sim: ended with status 0, the screen follows\r\n", kTitle,
          " >> FIRMWARE UPGRADE DONE ! <<"}) {
        const std::size_t next = output.find(line, at);
        ASSERT_NE(next, std::string::npos)
            << line << " after " << at << " in " << testing::PrintToString(output);
        at = next;
    }
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
    EXPECT_TRUE(terminal_.ModesAreBack());
}

}  // namespace
}  // namespace km7
