// A save killed at a random moment: km7-sim --realtime --read, killed with SIGKILL after a
// random share of the time a whole run takes, several times. Whatever the moment (before the
// save began, while the chip was read, at its end), the folder holds no NAME.KBN or a whole
// one, and anything else left there is an unfinished save that the next run names. One more
// run is killed as soon as its unfinished save shows in the folder, so that one kill surely
// lands inside the save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/types.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"
#include "tests/support/unfinished_save_line.hpp"

namespace km7::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 8;
// Twenty times as fast as the real PC: a whole save of the 512 KB chip takes well under a
// second, most of it the read of the chip.
const std::vector<std::string> kRealtimeRead = {"--realtime", "--speed", "20", "--flash-in",
                                                "CHIP.bin",   "--read",  "old"};

// The names in the current folder other than the chip's file and the runs' journal.
std::vector<std::string> LeftInFolder() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name != "CHIP.bin" && name != "KM7.LOG") {
            names.push_back(name);
        }
    }
    return names;
}

bool IsUnfinishedForm(const std::string& name) {
    const std::string start = ".OLD.KBN.km7-";
    return name.size() == start.size() + 6 && name.rfind(start, 0) == 0;
}

// After a kill: OLD.KBN, if there, is the whole chip, and anything else left is an unfinished
// save, which the next run in the folder names, one line each, while it saves whole itself.
// The unfinished saves found.
std::vector<std::string> CheckWhatTheKillLeft(const std::string& chip) {
    std::vector<std::string> unfinished;
    for (const std::string& name : LeftInFolder()) {
        if (name == "OLD.KBN") {
            const std::string saved = ReadFileBytes(name);
            EXPECT_TRUE(saved == chip)
                << "a save under its name is whole, not " << saved.size() << " bytes";
        } else {
            EXPECT_TRUE(IsUnfinishedForm(name)) << name;
            unfinished.push_back(name);
        }
    }

    const ToolRun next = RunTool("km7-sim", {"--flash-in", "CHIP.bin", "--read", "next"});
    EXPECT_EQ(next.status, 0);
    EXPECT_TRUE(ReadFileBytes("NEXT.KBN") == chip);
    const std::vector<std::string> said = SplitLines(next.err);
    for (const std::string& name : unfinished) {
        EXPECT_NE(std::find(said.begin(), said.end(), UnfinishedSaveLine(name)), said.end())
            << next.err;
    }
    EXPECT_EQ(said.size(), unfinished.size()) << next.err;
    return unfinished;
}

// The chip's file, made in the current folder: the bytes km7-sim's chip holds.
std::string WriteChip() {
    const std::vector<BYTE> bytes = TestImage(8, 77).Bytes();
    const std::string chip(bytes.begin(), bytes.end());
    WriteFileBytes("CHIP.bin", chip);
    return chip;
}

TEST(KilledSave, LeavesNoSaveOrAWholeOneAndTheNextRunNamesWhatIsLeft) {
    FreshDirectory directory("killed-save");
    const std::string chip = WriteChip();

    // The time of a whole run, killed at none.
    const Clock::time_point start = Clock::now();
    const pid_t whole = StartTool("km7-sim", kRealtimeRead);
    ASSERT_GT(whole, 0);
    int wstatus = 0;
    ASSERT_EQ(waitpid(whole, &wstatus, 0), whole);
    const auto wholeRun =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    ASSERT_TRUE(ReadFileBytes("OLD.KBN") == chip);

    std::random_device seed;
    const unsigned int seedValue = seed();
    std::mt19937 random(seedValue);
    // From a fifth of the run (still finding the drive) to past its end.
    std::uniform_int_distribution<long> delay(wholeRun.count() / 5, wholeRun.count() * 11 / 10);
    int cutWhileSaving = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        for (const std::string& name : LeftInFolder()) {
            fs::remove(name);
        }
        const long milliseconds = delay(random);
        SCOPED_TRACE("seed " + std::to_string(seedValue) + ", killed after " +
                     std::to_string(milliseconds) + " ms of " + std::to_string(wholeRun.count()));
        const pid_t pid = StartTool("km7-sim", kRealtimeRead);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);

        cutWhileSaving += CheckWhatTheKillLeft(chip).empty() ? 0 : 1;
    }
    RecordProperty("cut_while_saving", cutWhileSaving);
}

TEST(KilledSave, KilledWhileTheChipIsReadLeavesOneUnfinishedSaveThatTheNextRunNames) {
    FreshDirectory directory("killed-inside-save");
    const std::string chip = WriteChip();

    const pid_t pid = StartTool("km7-sim", kRealtimeRead);
    ASSERT_GT(pid, 0);
    // Looked for every millisecond, for at most ten seconds: far longer than a whole run.
    std::string seen;
    int wstatus = 0;
    for (int poll = 0; poll < 10000 && seen.empty(); ++poll) {
        for (const std::string& name : LeftInFolder()) {
            if (IsUnfinishedForm(name)) {
                seen = name;
            }
        }
        if (seen.empty()) {
            ASSERT_EQ(waitpid(pid, &wstatus, WNOHANG), 0) << "the run ended before its save showed";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ::kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_FALSE(seen.empty()) << "no unfinished save showed in ten seconds";

    EXPECT_EQ(CheckWhatTheKillLeft(chip), std::vector<std::string>{seen});
}

}  // namespace
}  // namespace km7::test
