// A save killed at a random moment: km7-sim --realtime --read, killed with SIGKILL after a
// random share of the time a whole run takes, several times. Whatever the moment (before the
// save began, while the chip was read, at its end), the folder holds no NAME.KBN or a whole
// one, and anything else left there is an unfinished save that the next run names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/types.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

extern char** environ;

namespace km7::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 8;
// Twenty times as fast as the real PC: a whole save of the 512 KB chip takes well under a
// second, most of it the read of the chip.
const std::vector<std::string> kRealtimeRead = {"--realtime", "--speed", "20", "--flash-in",
                                                "CHIP.bin",   "--read",  "old"};

std::string SimPath() {
    const char* dir = std::getenv("KM7_BUILD_DIR");
    return std::string(dir != nullptr ? dir : KM7_BUILD_DIR) + "/km7-sim";
}

// km7-sim ARGS in the current folder, its output thrown away.
pid_t StartSim(const std::vector<std::string>& args) {
    std::vector<std::string> argv{SimPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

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

TEST(KilledSave, LeavesNoSaveOrAWholeOneAndTheNextRunNamesWhatIsLeft) {
    FreshDirectory directory("killed-save");
    const std::vector<BYTE> bytes = TestImage(8, 77).Bytes();
    const std::string chip(bytes.begin(), bytes.end());
    WriteFileBytes("CHIP.bin", chip);

    // The time of a whole run, killed at none.
    const Clock::time_point start = Clock::now();
    const pid_t whole = StartSim(kRealtimeRead);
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
        const pid_t pid = StartSim(kRealtimeRead);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);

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
        cutWhileSaving += unfinished.empty() ? 0 : 1;

        // The next run in the folder names each unfinished save, and saves whole itself.
        const ToolRun next = RunTool("km7-sim", {"--flash-in", "CHIP.bin", "--read", "next"});
        EXPECT_EQ(next.status, 0);
        EXPECT_TRUE(ReadFileBytes("NEXT.KBN") == chip);
        const std::vector<std::string> said = SplitLines(next.err);
        for (const std::string& name : unfinished) {
            const std::string line = "km7: " + name +
                                     " was left by a save of the chip that did not finish (the "
                                     "run was killed or lost its power): it is not a complete "
                                     "save and km7 never takes it for one. Delete it; save the "
                                     "chip again if you need its contents.";
            EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << next.err;
        }
        EXPECT_EQ(said.size(), unfinished.size()) << next.err;
    }
    RecordProperty("cut_while_saving", cutWhileSaving);
}

}  // namespace
}  // namespace km7::test
