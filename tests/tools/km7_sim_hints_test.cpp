// The lines km7 says on standard error after its screen, run as km7-sim processes: each one by
// the exit status, the screen line it follows and its exact text. Standard output and standard
// error go to one file, so that the lines are seen to come after the final screen. Full and
// read-only disks are small tmpfs mounts in a mount namespace of the run's own, where the test
// may mount, and missing permissions are met as the user nobody when the test runs as root;
// where either cannot be had the case is skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/hex4.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"
#include "tests/support/unfinished_save_line.hpp"

namespace km7::test {
namespace {

// Not a status of km7-sim: the child could not set up the run's surroundings.
constexpr int kCannotSetUp = 125;
// RunSim cuts the captured output at this count: the first 25 lines are taken as the screen and
// whatever follows as the hints, so a screen of another height would shift rows into the hints.
constexpr int kScreenRows = 25;

// The defaults describe a plain folder and the test's own user. The cases name just the fields
// they change, as in {.tmpfsBytes = 65536, .readOnly = true}.
struct Surroundings {
    // Handed to mount as its size option, so 65536 becomes "size=65536".
    std::size_t tmpfsBytes = 0;  // more than 0: the folder is a tmpfs of this size
    // Needs tmpfsBytes above 0 as well: the remount acts on a mount point, and without the tmpfs
    // the folder is not one.
    bool readOnly = false;       // the folder, a tmpfs, is mounted read-only after the set-up
    // Root passes permission checks that the cases want to see fail. When the test already runs as
    // an ordinary user, this changes nothing.
    bool unprivileged = false;   // the user nobody runs the tool when the test runs as root
};

// Either `skipped` holds a reason and the other fields mean nothing, or it is empty and they
// describe a run. Callers must look at `skipped` first.
struct HintRun {
    std::string skipped;  // why the surroundings could not be had; empty when the tool ran
    // -1 also stands for a tool killed by a signal. No exit status can equal it, so such a run
    // fails the status check.
    int status = -1;
    std::vector<std::string> screen;  // the final screen's 25 rows
    std::vector<std::string> after;   // the lines written after the screen
};

// In the child: mounts of its own, where it may mount (as root, or with CAP_SYS_ADMIN).
bool OwnMountNamespace() {
    // The order matters: after unshare the change to "/" touches the child's own copy of the mount
    // table, not the system's. Making it private, recursively, keeps the tmpfs from spreading back
    // where "/" is a shared mount. The mounts vanish with the last process of the namespace, so
    // nothing has to be unmounted.
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// To be called after standard error has been pointed at the output file, because RunSim reads the
// reason back as that file's first line.
[[noreturn]] void CannotSetUp(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    // _exit rather than exit: the child is a fork of the test process and must not flush its
    // copied stdio buffers or run its exit handlers. The reason is out already, since stderr is
    // unbuffered.
    _exit(kCannotSetUp);
}

// km7-sim ARGS in `folder`, after `prepare` has made the folder's files there.
HintRun RunSim(const std::string& folder, const std::vector<std::string>& args,
               const std::function<void()>& prepare, const Surroundings& around = {}) {
    // Files left by an earlier run would change the outcome: an OLD.KBN from last time would turn
    // a good save into one refused because the name is taken.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Beside the folder, not in it: there the tool does not meet it among its files, a full or
    // read-only tmpfs does not stop it, and the parent, which does not see the child's mounts, can
    // read it.
    const std::string outPath = folder + ".out";
    const std::string tool = ToolPath("km7-sim");
    // Owns the strings that `pointers` refers to, so it must not grow or go away between filling
    // `pointers` and execv.
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    // execv finds the end of the arguments by this null. {"--read", "old"} becomes the tool's
    // path, --read, old, null.
    pointers.push_back(nullptr);

    // Mounts, current folder and user are changed in the child alone, so the test process and the
    // cases after this one keep theirs.
    const pid_t pid = fork();
    if (pid == 0) {
        // A read from standard input meets end of file at once instead of waiting for a key.
        const int in = open("/dev/null", O_RDONLY);
        // Opened before the mounts and the change of user, which could put the path out of reach.
        // Both outputs share this one descriptor, and O_APPEND puts each write at the end, so the
        // file keeps the order in which the tool wrote.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        // Failures here leave without a message, as standard error may not lead to the file yet.
        // RunSim then gives its general reason for the skip.
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
            _exit(kCannotSetUp);
        }
        // Mounted before chdir: a process already standing in the folder would stay in the
        // directory underneath the mount and never use the tmpfs.
        if (around.tmpfsBytes > 0) {
            const std::string size = "size=" + std::to_string(around.tmpfsBytes);
            if (!OwnMountNamespace() ||
                mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
                CannotSetUp("no tmpfs can be mounted here");
            }
        }
        // From here on relative names, both those `prepare` creates and those given to the tool,
        // lie in the run's folder.
        if (chdir(folder.c_str()) != 0) {
            _exit(kCannotSetUp);
        }
        // Runs while the child still has its first user and the disk can still be written. Later
        // it could not make its files on a read-only disk, or would make them as nobody.
        prepare();
        // A remount changes the flags of the tmpfs now mounted at the current folder and keeps the
        // files that `prepare` put there.
        if (around.readOnly && mount(nullptr, ".", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            CannotSetUp("the tmpfs cannot be made read-only");
        }
        // The usual number of the user nobody on Linux, used here for the group too.
        constexpr uid_t kNobody = 65534;
        // The group goes first, because after setuid the process has no right left to change it.
        // All this comes after the mounts, which need root.
        if (around.unprivileged && getuid() == 0 &&
            (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            CannotSetUp("cannot give up root");
        }
        // Asked after the change of user, since access() goes by the real user ID, which setuid
        // has changed too. A build folder closed to nobody thus gives a skip with a reason and not
        // a failed execv.
        if (access(tool.c_str(), X_OK) != 0 || access(".", X_OK) != 0) {
            CannotSetUp("the tool or the folder is out of reach of this user");
        }
        execv(tool.c_str(), pointers.data());
        // Reached when execv fails. 127 differs from kCannotSetUp, so the case fails on its status
        // instead of being skipped.
        _exit(127);
    }
    HintRun run;
    int wstatus = 0;
    // The output is read after this wait, when the child has ended and all it wrote is in the
    // file. A failed fork or wait counts as surroundings that could not be had, not as a failure
    // of the tool.
    if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) {
        run.skipped = "no child process";
        return run;
    }
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    std::vector<std::string> lines = SplitLines(ReadFileBytes(outPath));
    // The first line is the text from CannotSetUp. The file is empty when the child left by a bare
    // _exit, and then the general reason stands in.
    if (run.status == kCannotSetUp) {
        run.skipped = lines.empty() ? "the run could not be set up" : lines.front();
        return run;
    }
    // Keeps the cut inside the output: 27 lines give 25 screen rows and 2 hints, while 3 lines
    // give 3 rows and no hints, which Check then reports as a screen of the wrong height.
    const std::size_t rows = std::min<std::size_t>(lines.size(), kScreenRows);
    run.screen.assign(lines.begin(), lines.begin() + static_cast<long>(rows));
    run.after.assign(lines.begin() + static_cast<long>(rows), lines.end());
    return run;
}

// For cases that need no files. RunSim calls `prepare` without a test, and calling an empty
// std::function would throw.
void Empty() {}

// An image of two windows for the simulator's default drive, as NAME.HEX or NAME.KBN (a HEX
// image of one window would carry no identity).
std::function<void()> Image(const std::string& name, bool binary = false) {
    // The name is captured by value because the function is stored in a HintCase and runs much
    // later, in the child. The file is written to the folder that is current then.
    return [name, binary] {
        TestImage image(2, 5);
        image.PlaceIdentity(0x300, Identity{});
        if (binary) {
            image.WriteBinary(name + ".KBN");
        } else {
            image.WriteHex(name + ".HEX");
        }
    };
}

// A file whose contents do not matter: the cases that use it are settled by its name, its kind or
// its permissions before anything is read from it.
std::function<void()> File(const std::string& name, mode_t mode = 0644) {
    return [name, mode] {
        WriteFileBytes(name, "not an image\n");
        // A separate step after the write: a file created with mode 0 could not be written by an
        // ordinary user beforehand, and the umask would take bits from a mode given at creation,
        // which it does not do to chmod.
        chmod(name.c_str(), mode);
    };
}

// A two-window image on a larger chip: the update leaves the rest of the chip as it was.
std::string KeptAbove128K(const char* chipEnd) {
    // `chipEnd` is the last address of the chip, not its size: "0x7FFFF" for 512 KB, "0x3FFFF" for
    // 256 KB. The image's two windows of 64 KB end at 0x1FFFF, so the kept part starts at 0x20000.
    return std::string("km7: flash 0x20000-") + chipEnd +
           " keeps its contents: the update writes the image's windows, 0x00000-0x1FFFF, and "
           "leaves the rest of the chip as it was.";
}

// The cases fill the fields by position, so a field added or moved here means changing every list
// below.
struct HintCase {
    // Serves as the test's name and, through TempPath, names the run's folder. It must be letters,
    // digits and underscores, as GoogleTest asks, and differ from the names in the other suites
    // too, or two runs at once could remove each other's folder.
    const char* name;
    std::vector<std::string> args;
    std::function<void()> prepare;
    Surroundings around;
    // The tool's exit status, 0 to 255. It must not be 125, which RunSim takes as a failed set-up.
    int status;
    // Counted from 1: row 22 is screen[21]. Check takes the 1 off, so 0 is not allowed.
    int row;                         // the screen row that shows `shown`
    std::string shown;               // the screen's own text there
    // Compared as a whole and in order, so an extra, missing or moved line fails the case, and an
    // empty list demands that the tool says nothing after its screen.
    std::vector<std::string> hints;  // every line after the screen
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HintCase. Without it, messages would show the struct as raw bytes.
void PrintTo(const HintCase& c, std::ostream* out) { *out << c.name; }

// Gives each test its case's name, as in Files/FileCauseTest.SaysTheCauseAfterTheScreen/a_fifo,
// where GoogleTest would otherwise put a number.
std::string CaseName(const ::testing::TestParamInfo<HintCase>& info) { return info.param.name; }

// The one fixture behind all the suites. Each group takes it under an alias of its own, since
// GoogleTest pairs TEST_P and INSTANTIATE_TEST_SUITE_P by the suite name as written: with one
// shared name, every group's cases would run under every group's test.
class HintTest : public ::testing::TestWithParam<HintCase> {
protected:
    void Check() {
        const HintCase& c = GetParam();
        const HintRun run = RunSim(TempPath(c.name), c.args, c.prepare, c.around);
        // GTEST_SKIP returns from Check alone, not from the test that called it, so code put after
        // Check() in a test body would still run on a skipped case.
        if (!run.skipped.empty()) {
            GTEST_SKIP() << run.skipped;
        }
        // Does not stop the test: on a wrong status, the screen and hint checks below still show
        // what the tool said.
        EXPECT_EQ(run.status, c.status);
        // Must stop the test, because the next line indexes the screen. The first row is printed
        // since a tool that failed early often leaves its message there.
        ASSERT_EQ(run.screen.size(), static_cast<std::size_t>(kScreenRows))
            << (run.screen.empty() ? std::string() : run.screen.front());
        // A search within the row, so the text's column and whatever surrounds it are left open.
        EXPECT_NE(run.screen[c.row - 1].find(c.shown), std::string::npos) << run.screen[c.row - 1];
        EXPECT_EQ(run.after, c.hints);
    }
};

// The screen's own error texts, expected in row 22. In the cases below each goes with one exit
// status: 252 for this one, 253, 251, 241 and 254 for the four after it.
constexpr char kOpenInput[] = ">>> ERROR : fail to open input file!";
// The save's name is refused before the drive is addressed, so the cases with this text also
// expect kNothingSent.
constexpr char kOpenOutput[] = ">>> ERROR : fail to open output file!";
// Here the save had begun and then ran out of room. kNothingSent is therefore not expected, though
// the chip is still untouched.
constexpr char kWriteOutput[] = ">>> ERROR : fail to write output file!";
constexpr char kUnsuitableModel[] = ">>> ERROR : unsuitable model";
// In the drive cases this ends runs where the device at the primary master is turned down. With
// another model at a different position and none at the primary master, the run ends with
// kUnsuitableModel.
constexpr char kCheckPort[] = ">>> ERROR : fail to initial IDE port, check the IDE port!";

// Expected where the name came without an extension. When one was typed, the tool gives the
// corrected command instead, and for a missing folder it points to the folders.
const char kNoSuchImage[] =
    "km7: the extension .HEX is added to the name given, or .KBN when B follows: check the name "
    "and the folder km7 runs in.";
// Shared by the folder and the FIFO: both exist under the right name but are not regular files.
const char kNotARegularFile[] =
    "km7: the image is read twice, from a regular file only: name the image file itself, or "
    "copy the image into one.";
// Stands just before kChipUntouched in the cases where the save's file could not be created.
const char kNothingSent[] = "km7: nothing was sent to the drive.";
// Every failure that erased and wrote nothing ends so.
const char kChipUntouched[] =
    "km7: the chip: this run erased and wrote nothing; it holds what it held before, and nothing "
    "needs doing for it.";

using FileCauseTest = HintTest;

TEST_P(FileCauseTest, SaysTheCauseAfterTheScreen) { Check(); }

// The hints show names in capitals, and the extension tried depends on B alone. So {"fw.kbn", "3"}
// looks for FW.KBN.HEX, yet the command proposed is km7 FW 3 B: the typed .KBN is dropped, B is
// added because of it, and the position is kept.
INSTANTIATE_TEST_SUITE_P(
    Files, FileCauseTest,
    ::testing::Values(
        HintCase{"extension_given",
                 {"FW.HEX"},
                 Image("FW"),
                 {},
                 252,
                 22,
                 kOpenInput,
                 {"km7: cannot open the image FW.HEX.HEX: there is no such file.",
                  "km7: FW.HEX was given with its extension, which km7 adds itself (.HEX, or "
                  ".KBN when B follows); give the name without it: km7 FW",
                  kChipUntouched}},
        HintCase{"binary_extension_given_with_a_position",
                 {"fw.kbn", "3"},
                 Image("FW", true),
                 {},
                 252,
                 22,
                 kOpenInput,
                 {"km7: cannot open the image FW.KBN.HEX: there is no such file.",
                  "km7: FW.KBN was given with its extension, which km7 adds itself (.HEX, or "
                  ".KBN when B follows); give the name without it: km7 FW 3 B",
                  kChipUntouched}},
        HintCase{"no_such_file",
                 {"NOFILE", "b"},
                 Empty,
                 {},
                 252,
                 22,
                 kOpenInput,
                 {"km7: cannot open the image NOFILE.KBN: there is no such file.", kNoSuchImage,
                  kChipUntouched}},
        HintCase{"no_such_folder",
                 {"IMG/FW"},
                 Image("FW"),
                 {},
                 252,
                 22,
                 kOpenInput,
                 {"km7: cannot open the image IMG/FW.HEX: there is no folder IMG.",
                  "km7: check the folders in the name.", kChipUntouched}},
        HintCase{"a_file_for_a_folder",
                 {"NOTES/FW"},
                 File("NOTES"),
                 {},
                 252,
                 22,
                 kOpenInput,
                 {"km7: cannot open the image NOTES/FW.HEX: NOTES is a file, not a folder.",
                  "km7: check the folders in the name.", kChipUntouched}},
        HintCase{"a_folder",
                 {"FW"},
                 [] { std::filesystem::create_directory("FW.HEX"); },
                 {},
                 252,
                 22,
                 kOpenInput,
                 {"km7: cannot open the image FW.HEX: it is a folder, not a file.",
                  kNotARegularFile, kChipUntouched}},
        HintCase{"a_fifo",
                 {"FW", "B"},
                 [] { mkfifo("FW.KBN", 0644); },
                 {},
                 252,
                 22,
                 kOpenInput,
                 {"km7: cannot open the image FW.KBN: it is a FIFO (a named pipe), not a file.",
                  kNotARegularFile, kChipUntouched}},
        HintCase{"two_names_ignoring_case",
                 {"fw"},
                 [] {
                     // Image() returns a function, and the second pair of parentheses runs it. The
                     // case needs a file system that tells FW.HEX from fw.HEX, otherwise there
                     // would be one file and no ambiguity.
                     Image("FW")();
                     Image("fw")();
                 },
                 {},
                 252,
                 22,
                 kOpenInput,
                 {"km7: FW.HEX names more than one file when letter case is ignored; the update "
                  "takes none of them:",
                  "km7:   FW.HEX", "km7:   fw.HEX", kChipUntouched}},
        HintCase{"no_permission_to_read",
                 {"FW"},
                 File("FW.HEX", 0),
                 {.unprivileged = true},
                 252,
                 22,
                 kOpenInput,
                 {"km7: cannot open the image FW.HEX: permission is denied.",
                  "km7: the file must be readable and its folders searchable by km7: check "
                  "their permissions.",
                  kChipUntouched}},
        HintCase{"a_taken_save_name",
                 {"--read", "old"},
                 File("OLD.KBN"),
                 {},
                 253,
                 22,
                 kOpenOutput,
                 {"km7: cannot save the chip to OLD.KBN: OLD.KBN is there already.",
                  "km7: a save never replaces a file, which may be the only copy of a drive's "
                  "old firmware: give another name, or move that file away first.",
                  kNothingSent, kChipUntouched}},
        HintCase{"a_save_name_taken_in_other_case",
                 {"--backup", "OLD", "FW"},
                 [] {
                     // The image is put in place so that the taken save name is the one thing
                     // wrong with the run.
                     Image("FW")();
                     File("old.kbn")();
                 },
                 {},
                 253,
                 22,
                 kOpenOutput,
                 {"km7: cannot save the chip to OLD.KBN: old.kbn is there already.",
                  "km7: a save never replaces a file, which may be the only copy of a drive's "
                  "old firmware: give another name, or move that file away first.",
                  kNothingSent, kChipUntouched}},
        HintCase{"a_save_into_no_folder",
                 {"--read", "saves/old"},
                 Empty,
                 {},
                 253,
                 22,
                 kOpenOutput,
                 {"km7: cannot save the chip to SAVES/OLD.KBN: there is no folder SAVES.",
                  "km7: make the folder first, or give a name in a folder that exists.",
                  kNothingSent, kChipUntouched}},
        HintCase{"a_save_without_permission",
                 {"--read", "old"},
                 [] { chmod(".", 0555); },
                 {.unprivileged = true},
                 253,
                 22,
                 kOpenOutput,
                 {"km7: cannot save the chip to OLD.KBN: permission to the current folder is "
                  "denied.",
                  "km7: save onto a disk and into a folder that km7 may write.", kNothingSent,
                  kChipUntouched}},
        HintCase{"a_save_onto_a_read_only_disk",
                 {"--read", "old"},
                 Empty,
                 {.tmpfsBytes = 65536, .readOnly = true},
                 253,
                 22,
                 kOpenOutput,
                 {"km7: cannot save the chip to OLD.KBN: the current folder is on a read-only "
                  "file system.",
                  "km7: save onto a disk and into a folder that km7 may write.", kNothingSent,
                  kChipUntouched}},
        // The 512 KB chip of the default drive does not fit on a disk of 64 KB.
        HintCase{"a_save_onto_a_full_disk",
                 {"--read", "old"},
                 Empty,
                 {.tmpfsBytes = 65536},
                 251,
                 22,
                 kWriteOutput,
                 {"km7: cannot write the saved firmware OLD.KBN whole: the disk is full. The part "
                  "written was removed, and the chip is as it was.",
                  "km7: the save needs 524288 bytes, the whole chip: free that much space on the "
                  "disk, or save onto another one.",
                  kChipUntouched}}),
    CaseName);

// An opening part: the case appends the exact command, such as km7 FW 3. Saves and verifies spell
// out their own sentence, as they do not update the drive.
const char kTakeItOver[] =
    "km7: name its position, and km7 takes it out of flash mode and updates it from the start: ";
// The blanks count: the INQUIRY product field is 16 characters wide, so "7310K" is followed by 11
// blanks. The shorter names in the drive cases are expected padded in the same way, "DVD-ROM
// XY-16" with 3.
const char kAcceptedProducts[] =
    "km7: this program updates only drives that report \"RW/DVD TRX-7310K\", \"7310K           "
    "\" or \"TRX-7310K       \" (letter case aside, the blanks included); connect one of "
    "those.";

using DriveHintTest = HintTest;

TEST_P(DriveHintTest, SaysWhatWasFoundAndWhatToDoAfterTheScreen) { Check(); }

// Positions 1 to 4 are primary master, primary slave, secondary master and secondary slave, both
// after --drive and as the tool's own position argument. A drive placed with --drive 3 must
// therefore be named SECONDARY MASTER and end the proposed command with 3. A text after the equals
// sign makes the drive report another product.
INSTANTIATE_TEST_SUITE_P(
    Drives, DriveHintTest,
    ::testing::Values(
        HintCase{"left_in_flash_mode_at_secondary_master",
                 {"--drive", "3", "--fault", "in-flash-mode", "FW"},
                 Image("FW"),
                 {},
                 241,
                 22,
                 kUnsuitableModel,
                 {"km7: the device at SECONDARY MASTER gave no INQUIRY answer and reads the "
                  "flash-mode status 70: it is the drive, left in flash mode by an earlier run "
                  "that was cut short, and the search does not take a drive in flash mode.",
                  std::string(kTakeItOver) + "km7 FW 3", kChipUntouched}},
        // The forced position keeps the option and the file type of the run.
        HintCase{"left_in_flash_mode_at_secondary_slave_with_a_backup",
                 {"--drive", "4", "--fault", "in-flash-mode", "--backup", "old", "fw", "b"},
                 Image("FW", true),
                 {},
                 241,
                 22,
                 kUnsuitableModel,
                 {"km7: the device at SECONDARY SLAVE gave no INQUIRY answer and reads the "
                  "flash-mode status 70: it is the drive, left in flash mode by an earlier run "
                  "that was cut short, and the search does not take a drive in flash mode.",
                  std::string(kTakeItOver) + "km7 --backup OLD FW 4 B", kChipUntouched}},
        // A save is taken over the same way, the name quoted for the shell.
        HintCase{"left_in_flash_mode_while_a_save_was_asked_for",
                 {"--drive", "2", "--fault", "in-flash-mode", "--read", "it's old"},
                 Empty,
                 {},
                 241,
                 22,
                 kUnsuitableModel,
                 {"km7: the device at PRIMARY SLAVE gave no INQUIRY answer and reads the "
                  "flash-mode status 70: it is the drive, left in flash mode by an earlier run "
                  "that was cut short, and the search does not take a drive in flash mode.",
                  "km7: name its position, and km7 takes it out of flash mode and saves its "
                  "chip: km7 --read 'IT'\\''S OLD' 2",
                  kChipUntouched}},
        HintCase{"another_model_at_primary_master",
                 {"--drive", "1=RW/DVD TRX-7320K", "FW"},
                 Image("FW"),
                 {},
                 254,
                 22,
                 kCheckPort,
                 {"km7: the drive at PRIMARY MASTER reports the product \"RW/DVD TRX-7320K\", "
                  "which km7 does not update.",
                  kAcceptedProducts, kChipUntouched}},
        // Passed by at secondary master, then no answer at the primary master.
        HintCase{"another_model_passed_by",
                 {"--drive", "3=DVD-ROM XY-16", "FW"},
                 Image("FW"),
                 {},
                 241,
                 22,
                 kUnsuitableModel,
                 {"km7: the drive at SECONDARY MASTER reports the product \"DVD-ROM XY-16   \", "
                  "which km7 does not update.",
                  kAcceptedProducts, kChipUntouched}},
        HintCase{"another_model_at_the_forced_position",
                 {"--drive", "2=dvd-rom xy-16", "FW", "2"},
                 Image("FW"),
                 {},
                 241,
                 22,
                 kUnsuitableModel,
                 {"km7: the drive at PRIMARY SLAVE reports the product \"dvd-rom xy-16   \", "
                  "which km7 does not update.",
                  kAcceptedProducts, kChipUntouched}},
        // Every other model is named, the accepted ones once after them.
        HintCase{"two_other_models",
                 {"--drive", "4=DVD-ROM XY-16", "--drive", "1=CD-RW AB-52", "FW"},
                 Image("FW"),
                 {},
                 254,
                 22,
                 kCheckPort,
                 {"km7: the drive at SECONDARY SLAVE reports the product \"DVD-ROM XY-16   \", "
                  "which km7 does not update.",
                  "km7: the drive at PRIMARY MASTER reports the product \"CD-RW AB-52     \", "
                  "which km7 does not update.",
                  kAcceptedProducts, kChipUntouched}},
        // An accepted drive is found after the other model: nothing to say.
        HintCase{"another_model_beside_the_drive",
                 {"--drive", "3=DVD-ROM XY-16", "--drive", "1", "FW"},
                 Image("FW"),
                 {},
                 0,
                 20,
                 " >> FIRMWARE UPGRADE DONE ! <<",
                 {KeptAbove128K("0x7FFFF")}},
        HintCase{"no_flash_mode_after_the_upgrade_packet",
                 {"--guard", "1234", "--fault", "no-flash-mode", "FW", "1"},
                 Image("FW"),
                 {},
                 254,
                 22,
                 kCheckPort,
                 {"km7: the drive at PRIMARY MASTER did not enter flash mode after the upgrade "
                  "packet: it refused the packet, and nothing was erased or written.",
                  "km7: the packet carried the guard word 1234 (KM7_GUARD), which may not be "
                  "this drive's: set KM7_GUARD to the guard word of this drive's firmware (see "
                  "docs/hardware.md) and run km7 again.",
                  kChipUntouched}},
        // The drive takes another guard word than the program sends: it refuses the packet.
        HintCase{"a_guard_word_the_drive_does_not_take",
                 {"--drive-guard", "1234", "--guard", "5A7C", "FW", "1"},
                 Image("FW"),
                 {},
                 254,
                 22,
                 kCheckPort,
                 {"km7: the drive at PRIMARY MASTER did not enter flash mode after the upgrade "
                  "packet: it refused the packet, and nothing was erased or written.",
                  "km7: the packet carried the guard word 5A7C (KM7_GUARD), which may not be "
                  "this drive's: set KM7_GUARD to the guard word of this drive's firmware (see "
                  "docs/hardware.md) and run km7 again.",
                  kChipUntouched}}),
    CaseName);

// The chip's contents at start for the backups: four windows of a pattern on a 256 KB chip.
constexpr char kChip[] = "21";
// Built afresh on each call, and both the file for the chip and the expected checksum come from
// it, so equal arguments must give equal contents. Four windows of 64 KB make the 262144 bytes
// named in Saved.
TestImage OldFirmware() { return TestImage(4, 77); }

// Worked out from the image instead of written down, so the expected text follows if OldFirmware
// changes.
std::string OldChecksum() { return Hex4(OldFirmware().Checksum()); }

// Both files are made in the run's folder, which is why the arguments can name old.bin without a
// path. The --read case uses the same set-up and leaves FW.HEX unused.
std::function<void()> ImageOverOldFirmware() {
    return [] {
        Image("FW")();
        OldFirmware().WriteBinary("old.bin");
    };
}

// `name` is the file with its extension and `restore` the whole command. They are separate because
// the command drops the extension and may need quotes: MY OLD.KBN is written back by km7 'MY OLD'
// B.
std::string Saved(const std::string& name, const std::string& restore) {
    return "km7: the chip's contents before the update are saved in " + name +
           ": 262144 bytes, FIRMWARE CHECK SUM CODE [ " + OldChecksum() +
           " ], as --read shows them. Keep the file and note the checksum; " + restore +
           " writes that firmware back.";
}

// A function and not a plain list, so that the cases can share the chip options and put the
// computed checksum into their texts.
std::vector<HintCase> BackupCases() {
    const std::vector<std::string> chip = {"--chip", kChip, "--flash-in", "old.bin"};
    // Puts the chip options in front: with({"--read", "old"}) gives --chip 21 --flash-in old.bin
    // --read old. The reference to `chip` holds because the lambda is not used after this function
    // returns.
    auto with = [&chip](std::vector<std::string> args) {
        args.insert(args.begin(), chip.begin(), chip.end());
        return args;
    };
    // The line about the saved file comes first, then what became of the chip. The failed erase
    // does not expect kChipUntouched, since a sector was already being erased, and its rerun
    // command leaves out --backup: by then the chip no longer holds the whole old firmware.
    return {
        {"backup_then_the_update",
         with({"--backup", "old", "fw"}),
         ImageOverOldFirmware(),
         {},
         0,
         20,
         " >> FIRMWARE UPGRADE DONE ! <<",
         {Saved("OLD.KBN", "km7 OLD B"), KeptAbove128K("0x3FFFF")}},
        // The command that writes it back is quoted for the shell.
        {"backup_under_a_name_with_a_blank",
         with({"--backup", "my old", "fw"}),
         ImageOverOldFirmware(),
         {},
         0,
         20,
         " >> FIRMWARE UPGRADE DONE ! <<",
         {Saved("MY OLD.KBN", "km7 'MY OLD' B"), KeptAbove128K("0x3FFFF")}},
        // After a failed update the saved file is what the owner needs most.
        {"backup_then_a_failed_erase",
         with({"--fault", "erase-fail=200", "--backup", "old", "fw"}),
         ImageOverOldFirmware(),
         {},
         246,
         22,
         ">>> ERROR : fail to erase flash!",
         // The first 64 KB sector's erase never reported done; the rerun goes to the position
         // the drive was found at.
         {Saved("OLD.KBN", "km7 OLD B"),
          "km7: the chip: this run left 0x00000-0x0FFFF erase not finished (contents unknown); "
          "the rest holds what it held before.",
          "km7: the drive's firmware is not whole: keep the PC on and run the same update again, "
          "km7 FW 1, or write back the saved firmware OLD.KBN, km7 OLD 1 B."}},
        // What --read shows on its screen is what the backup's line says.
        {"read_shows_the_same_checksum",
         with({"--read", "old"}),
         ImageOverOldFirmware(),
         {},
         0,
         19,
         ">>> FIRMWARE CHECK SUM CODE [ " + OldChecksum() + " ] <<<",
         {}},
    };
}

using BackupHintTest = HintTest;

TEST_P(BackupHintTest, NamesTheSavedFileAndItsChecksumAfterTheScreen) { Check(); }

// ValuesIn takes the vector from BackupCases, where the other suites list their cases in Values.
INSTANTIATE_TEST_SUITE_P(Backups, BackupHintTest, ::testing::ValuesIn(BackupCases()), CaseName);

// What a save cut short leaves: the hidden unfinished file beside the save's name.
constexpr char kLeftHere[] = ".OLD.KBN.km7-Ab12Cd";

// The name may include a folder, and the file is made relative to the run's folder when the
// returned function runs.
std::function<void()> Unfinished(const std::string& name) {
    return [name] {
        const std::filesystem::path folder = std::filesystem::path(name).parent_path();
        // A bare name such as .OLD.KBN.km7-Ab12Cd has an empty parent path, which is no folder to
        // create. For saves/.OLD.KBN.km7-Ab12Cd the parent is saves.
        if (!folder.empty()) {
            std::filesystem::create_directories(folder);
        }
        // 1000 bytes, far short of the 524288 of a whole save from the default drive.
        WriteFileBytes(name, std::string(1000, '\x5A'));
    };
}

// Joins two set-ups into the single function a case can hold. Both are copied into the result, so
// temporaries may be passed.
std::function<void()> Both(std::function<void()> first, std::function<void()> second) {
    return [first, second] {
        first();
        second();
    };
}

using UnfinishedSaveHintTest = HintTest;

TEST_P(UnfinishedSaveHintTest, NamesTheUnfinishedSaveAndNeverTakesIt) { Check(); }

// The line about the unfinished file is expected ahead of all others, even the cause of a failure.
// The last case places one such file in saves and another in the current folder. Since the hints
// are compared whole, naming the second would fail it. The expected line spells the folder saves
// as on disk, although the screen shows SAVES/NEW.KBN.
INSTANTIATE_TEST_SUITE_P(
    UnfinishedSaves, UnfinishedSaveHintTest,
    ::testing::Values(
        HintCase{"beside_a_new_save",
                 {"--read", "new"},
                 Unfinished(kLeftHere),
                 {},
                 0,
                 20,
                 " >> FIRMWARE SAVED TO NEW.KBN <<",
                 {UnfinishedSaveLine(kLeftHere)}},
        // The unfinished file does not take the name it was meant for.
        HintCase{"under_the_name_it_was_meant_for",
                 {"--read", "old"},
                 Unfinished(kLeftHere),
                 {},
                 0,
                 20,
                 " >> FIRMWARE SAVED TO OLD.KBN <<",
                 {UnfinishedSaveLine(kLeftHere)}},
        // Nor is it ever an image: writing back the save that never finished finds no file.
        HintCase{"for_the_write_back",
                 {"old", "b"},
                 Unfinished(kLeftHere),
                 {},
                 252,
                 22,
                 kOpenInput,
                 {UnfinishedSaveLine(kLeftHere),
                  "km7: cannot open the image OLD.KBN: there is no such file.", kNoSuchImage,
                  kChipUntouched}},
        HintCase{"beside_the_image",
                 {"FW"},
                 Both(Image("FW"), Unfinished(kLeftHere)),
                 {},
                 0,
                 20,
                 " >> FIRMWARE UPGRADE DONE ! <<",
                 {UnfinishedSaveLine(kLeftHere), KeptAbove128K("0x7FFFF")}},
        // Named in the folder of the save, as it is spelt there; another folder's is not.
        HintCase{
            "in_the_save_folder",
            {"--read", "saves/new"},
            Both(Unfinished(std::string("saves/") + kLeftHere), Unfinished(".FW.KBN.km7-Zz9y8X")),
            {},
            0,
            20,
            " >> FIRMWARE SAVED TO SAVES/NEW.KBN <<",
            {UnfinishedSaveLine(std::string("saves/") + kLeftHere)}}),
    CaseName);

// A chip that answers no IDs of the table has no known size: it is not saved at a guessed one.
std::vector<std::string> UnknownSizeHints(const char* ids) {
    // `ids` is the pair as the tool prints it, two hex bytes with a blank between: the chip given
    // as 12:34 is reported as "12 34".
    return {std::string("km7: the flash chip answered the IDs ") + ids +
                " (manufacturer, device), which no row of the chip table has: its size is "
                "unknown, and a save of a guessed size would cut the firmware short or repeat it.",
            "km7: nothing was saved, and the chip's contents were not read: the chip is as it "
            "was.",
            kChipUntouched};
}

// In the cases below it goes with exit status 248, which sets an unknown chip apart from a save
// that could not be created (253) or not written whole (251).
constexpr char kReadFlash[] = ">>> ERROR : fail to read flash!";

using UnknownChipHintTest = HintTest;

TEST_P(UnknownChipHintTest, SaysTheIdsAndThatTheSizeIsUnknown) { Check(); }

// The first two chips differ in size, 1 MB and 128 KB, but both answer FF FF and must get the same
// refusal: the simulator knows the size, the tool cannot. The third answers with IDs that no table
// row has, so a proper answer alone is not enough either.
INSTANTIATE_TEST_SUITE_P(
    UnknownChips, UnknownChipHintTest,
    ::testing::Values(HintCase{"a_1_mb_chip_giving_no_ids",
                               {"--chip", "0", "--fault", "no-ids", "--read", "old"},
                               Empty,
                               {},
                               248,
                               22,
                               kReadFlash,
                               UnknownSizeHints("FF FF")},
                      HintCase{"a_128_kb_chip_giving_no_ids",
                               {"--chip", "35", "--fault", "no-ids", "--read", "old"},
                               Empty,
                               {},
                               248,
                               22,
                               kReadFlash,
                               UnknownSizeHints("FF FF")},
                      HintCase{"a_chip_of_ids_in_no_row",
                               {"--chip", "12:34", "--read", "old"},
                               Empty,
                               {},
                               248,
                               22,
                               kReadFlash,
                               UnknownSizeHints("12 34")}),
    CaseName);

// A verify's hints name the run again with --verify in front, never as an update.
using VerifyHintTest = HintTest;

// Dropping --verify from the proposed command would turn a comparison into a write: km7 FW 3 B is
// an update.
TEST_P(VerifyHintTest, GiveTheVerifyAgainNotAnUpdate) { Check(); }

INSTANTIATE_TEST_SUITE_P(
    Verifies, VerifyHintTest,
    ::testing::Values(
        HintCase{"verify_of_a_drive_left_in_flash_mode",
                 {"--drive", "3", "--fault", "in-flash-mode", "--verify", "fw", "b"},
                 Image("FW", true),
                 {},
                 241,
                 22,
                 kUnsuitableModel,
                 {"km7: the device at SECONDARY MASTER gave no INQUIRY answer and reads the "
                  "flash-mode status 70: it is the drive, left in flash mode by an earlier run "
                  "that was cut short, and the search does not take a drive in flash mode.",
                  "km7: name its position, and km7 takes it out of flash mode and compares its "
                  "chip with the image: km7 --verify FW 3 B",
                  kChipUntouched}},
        HintCase{"verify_with_the_extension_given",
                 {"--verify", "fw.kbn", "b"},
                 Image("FW", true),
                 {},
                 252,
                 22,
                 kOpenInput,
                 {"km7: cannot open the image FW.KBN.KBN: there is no such file.",
                  "km7: FW.KBN was given with its extension, which km7 adds itself (.HEX, or "
                  ".KBN when B follows); give the name without it: km7 --verify FW B",
                  kChipUntouched}}),
    CaseName);

}  // namespace
}  // namespace km7::test
