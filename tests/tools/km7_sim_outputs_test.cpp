// km7-sim's output files: checked before the first cycle, never touched by a run that the
// program refuses at its command line, and either whole or as they were at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/mount_namespace.hpp"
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

// A file that is there keeps its mode, and a link to it stays a link: the run's new bytes
// reach the file it names.
TEST(Km7SimOutputs, AReplacedFileKeepsItsModeAndItsLinks) {
    TestImage image(1, 3);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    const std::string folder = FreshPath("linked");
    fs::create_directory(folder);
    WriteFileBytes(folder + "/report.txt", "old report\n");
    ASSERT_EQ(chmod((folder + "/report.txt").c_str(), 0640), 0);
    fs::create_symlink("report.txt", folder + "/link");
    ToolRun run = RunTool("km7-sim", {"--report", folder + "/link", base, "b"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(folder + "/link"));
    EXPECT_EQ(ReadFileBytes(folder + "/report.txt").rfind("exit=0\n", 0), 0u);
    EXPECT_EQ(fs::status(folder + "/report.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link", "report.txt"})) << "no temporary file left";
}

// A file that takes bytes until the file system has none left.
void FillUp(const std::string& folder) {
    const int filler = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    while (filler >= 0 && write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);
}

// A trace sent to standard output, itself sent to a file, is written into that file with the
// screen, not put in its place. The forced position is empty: the run ends after a few cycles.
TEST(Km7SimOutputs, ATraceOnStandardOutputJoinsTheScreen) {
    TestImage image(1, 3);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    ToolRun run = RunTool("km7-sim", {"--drive", "2", "--trace", "/dev/stdout", base, "1", "b"});
    EXPECT_EQ(run.status, 254) << run.err;
    EXPECT_TRUE(ProgramRan(run)) << run.out;
    EXPECT_NE(run.out.find("W8 1F6 A0\n"), std::string::npos) << "the reset of the primary master";
}

// `work` in a child process that sees a 64 KB tmpfs mounted at `folder`, with the files of
// `before` in it and filled to the last byte; what `work` returns comes back, or "skip: ..."
// where no such mount is allowed.
std::string InAFullFileSystem(const std::string& folder, const std::function<void()>& before,
                              const std::function<std::string()>& work) {
    int channel[2];
    if (pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string report;
        if (!EnterOwnMountNamespace()) {
            report = "skip: no user and mount namespace here";
        } else if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
            report = "skip: no tmpfs can be mounted here";
        } else {
            before();
            FillUp(folder);
            report = work();
        }
        (void)!write(channel[1], report.data(), report.size());
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int wait = 0;
    waitpid(child, &wait, 0);
    return report;
}

// An output that finds the disk full at the end ends the run with km7-sim's own status 3 and
// a message naming it; the file is left as it was before the run: not there, or with its old
// bytes. The run is one that ends early (the drive never enters flash mode) but has written
// to every output by then.
TEST(Km7SimOutputs, AnOutputThatCannotBeWrittenWholeEndsWithStatusThreeAndIsLeftAsItWas) {
    TestImage image(1, 3);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    const std::string folder = FreshPath("full");
    fs::create_directory(folder);
    const std::string out = folder + "/out";
    for (const char* option : kOutputOptions) {
        for (const bool there : {false, true}) {
            SCOPED_TRACE(std::string(option) + (there ? " over a file" : " as a new file"));
            const auto before = [&] {
                if (there) {
                    WriteFileBytes(out, "old bytes\n");
                }
            };
            const std::string report = InAFullFileSystem(folder, before, [&] {
                ToolRun run =
                    RunTool("km7-sim", {"--fault", "no-flash-mode", option, out, base, "b"});
                std::string files;
                std::vector<std::string> names;
                for (const auto& entry : fs::directory_iterator(folder)) {
                    names.push_back(entry.path().filename().string());
                }
                std::sort(names.begin(), names.end());
                for (const std::string& name : names) {
                    files += " " + name;
                }
                return "status " + std::to_string(run.status) + "\nfiles" + files + "\n" +
                       (there ? "out: " + ReadFileBytes(out) : "") + run.err;
            });
            if (report.rfind("skip: ", 0) == 0) {
                GTEST_SKIP() << report.substr(6);
            }
            const std::string expected =
                std::string("status 3\n") +
                (there ? "files filler out\nout: old bytes\n" : "files filler\n");
            EXPECT_EQ(report.substr(0, expected.size()), expected) << report;
            const std::string told = std::string("km7-sim: ") + option + ": cannot write " + out +
                                     ": No space left on device; it is left as it was before "
                                     "the run\n";
            EXPECT_NE(report.find(told), std::string::npos) << report;
        }
    }
}

}  // namespace
}  // namespace km7::test
