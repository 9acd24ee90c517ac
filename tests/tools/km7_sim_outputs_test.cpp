// km7-sim's output files: checked before the first cycle, never touched by a run that the
// program refuses at its command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

namespace fs = std::filesystem;

const char* const kOutputOptions[] = {"--trace", "--log", "--screen", "--report", "--flash-out"};

// A path that is not there yet.
std::string FreshPath(const std::string& name) {
    std::string path = TempPath(name);
    fs::remove_all(path);
    return path;
}

// An existing file with bytes that no run writes.
std::string OldFile(const std::string& name) {
    std::string path = FreshPath(name);
    WriteFileBytes(path, "old bytes of " + name + "\n");
    return path;
}

bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

// The program started: its frame or usage text went to standard output.
bool ProgramRan(const ToolRun& run) { return run.out.find("E-IDE/ATAPI") != std::string::npos; }

TEST(Km7SimOutputs, APathThatCannotBeWrittenStopsTheRunBeforeItStarts) {
    const std::string directory = FreshPath("a-directory");
    fs::create_directory(directory);
    const std::string badPaths[] = {FreshPath("no-such-dir") + "/out.txt", directory};
    for (const char* option : kOutputOptions) {
        for (const std::string& bad : badPaths) {
            // The other outputs of the same run: one existing, one not yet there.
            const std::string existing = OldFile("existing");
            const std::string fresh = FreshPath("fresh");
            std::vector<std::string> args;
            for (const char* other : kOutputOptions) {
                if (other == option) {
                    continue;
                }
                const bool first = args.empty();
                args.insert(args.end(), {other, first ? existing : fresh});
            }
            // The bad one comes last, once the others have been opened.
            args.insert(args.end(), {option, bad, FreshPath("fw")});
            ToolRun run = RunTool("km7-sim", args);
            EXPECT_EQ(run.status, 2) << option << " " << bad;
            EXPECT_EQ(run.err.rfind(std::string("km7-sim: ") + option + ": cannot write " + bad, 0),
                      0u)
                << run.err;
            EXPECT_FALSE(ProgramRan(run)) << option;
            EXPECT_EQ(ReadFileBytes(existing), "old bytes of existing\n") << option;
            EXPECT_FALSE(Exists(fresh)) << option;
        }
    }
}

TEST(Km7SimOutputs, ARefusedCommandLineLeavesEveryOutputAsItWas) {
    const std::vector<std::vector<std::string>> refused = {
        {},                         // no file name
        {"fw", "1", "b", "extra"},  // one argument too many
        {"/?"},                     // the usage text asked for
    };
    for (const std::vector<std::string>& programArgs : refused) {
        std::vector<std::string> args;
        std::vector<std::string> existing;
        std::vector<std::string> fresh;
        for (const char* option : kOutputOptions) {
            // Every other output exists already, as a user's file that a typo must not clobber.
            const bool old = (args.size() / 2) % 2 == 0;
            const std::string path = old ? OldFile(option + 2) : FreshPath(option + 2);
            (old ? existing : fresh).push_back(path);
            args.insert(args.end(), {option, path});
        }
        args.insert(args.end(), programArgs.begin(), programArgs.end());
        ToolRun run = RunTool("km7-sim", args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find("Usage: km7 <FILENAME> [IDE port] [B]"), std::string::npos);
        for (const std::string& path : existing) {
            EXPECT_EQ(ReadFileBytes(path).rfind("old bytes of ", 0), 0u) << path;
        }
        for (const std::string& path : fresh) {
            EXPECT_FALSE(Exists(path)) << path;
        }
    }
}

TEST(Km7SimOutputs, AnExistingFileIsReplacedWhenTheRunWritesIt) {
    TestImage image(1, 3);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    const std::string report = OldFile("report.txt");
    const std::string flash = OldFile("flash.bin");
    ToolRun run = RunTool("km7-sim", {"--report", report, "--flash-out", flash, base, "b"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(report).rfind("exit=0\n", 0), 0u) << ReadFileBytes(report);
    EXPECT_EQ(ReadFileBytes(flash).size(), 0x80000u);

    // A run that the program ends with an error of its own writes its files too.
    ToolRun missing = RunTool("km7-sim", {"--report", report, FreshPath("absent")});
    EXPECT_EQ(missing.status, 252);
    EXPECT_EQ(ReadFileBytes(report).rfind("exit=252\n", 0), 0u) << ReadFileBytes(report);
}

}  // namespace
}  // namespace km7::test
