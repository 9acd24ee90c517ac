// km7-sim as a process: its own options, and a whole update judged by its output files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen_dump.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

struct BadOption {
    std::vector<std::string> args;
    const char* named;  // the option the message must name
};

const BadOption kBadOptions[] = {
    {{"--chip", "66", "fw"}, "--chip"},
    {{"--chip", "BF:D7:01", "fw"}, "--chip"},
    {{"--drive", "5", "fw"}, "--drive"},
    {{"--drive", "2=" + std::string(17, 'X'), "fw"}, "--drive"},
    {{"--drive", "1=RW/DVD TRX-7310K,1.050", "fw"}, "--drive"},  // a revision of 5
    {{"--drive", "1=RW/DVD TRX-7310K,", "fw"}, "--drive"},       // an empty one
    {{"--drive", "1=,1.05", "fw"}, "--drive"},                   // a revision without product
    {{"--fault", "melt-down", "fw"}, "--fault"},
    {{"--guard", "12345", "fw"}, "--guard"},
    {{"--drive-guard", "zz", "fw"}, "--drive-guard"},
    {{"--fault", "power-cut=10@2", "fw"}, "--fault"},
    {{"--fault", "power-cut=0", "fw"}, "--fault"},
    {{"--speed", "0", "fw"}, "--speed"},
    {{"--trace"}, "--trace"},
    {{"--colour", "fw"}, "--colour"},
    {{"--help=yes"}, "--help"},
    {{"--f", "x", "fw"}, "--f"},  // --flash-in, --flash-out or --fault
    // Options after the file name would reach the program as its port or file type.
    {{"fw", "--trace", "t.txt"}, "--trace"},
    {{"fw", "1", "--report=r.txt"}, "--report"},
    {{"--", "fw", "--log", "l.txt"}, "--log"},
    {{"--backup", "old", "fw", "--screen", "s.txt"}, "--screen"},
    // Without --realtime the run takes no real time: a speed would do nothing.
    {{"--speed", "2", "fw"}, "--speed"},
};

TEST(Km7SimOptions, ABadOptionEndsWithStatusTwoBeforeAnythingRuns) {
    for (const BadOption& bad : kBadOptions) {
        ToolRun run = RunTool("km7-sim", bad.args);
        EXPECT_EQ(run.status, 2) << bad.args[0] << " " << run.err;
        EXPECT_EQ(run.err.rfind("km7-sim: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(bad.named), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("E-IDE/ATAPI"), std::string::npos) << "the program ran";
    }
}

TEST(Km7SimOptions, AnOptionAfterTheFileNameIsToldWhereOptionsGo) {
    const std::string report = TempPath("report.txt");
    WriteFileBytes(report, "a report of an earlier run\n");
    const std::string trace = TempPath("after.txt");
    std::remove(trace.c_str());
    ToolRun run = RunTool("km7-sim", {"--report", report, TempPath("fw"), "--trace", trace});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "km7-sim: --trace: options come before the file name\n");
    EXPECT_EQ(ReadFileBytes(report), "a report of an earlier run\n");
    EXPECT_FALSE(std::ifstream(trace).is_open());
    ToolRun speed = RunTool("km7-sim", {"--speed", "2", TempPath("fw")});
    EXPECT_NE(speed.err.find("--realtime"), std::string::npos) << speed.err;
}

TEST(Km7SimOptions, ValuesAfterAnEqualsSignAndTheEndOfOptionsMarkWorkAsInOtherTools) {
    TestImage image(1, 7);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    std::string report = TempPath("report.txt");
    ToolRun run = RunTool("km7-sim", {"--chip=BF:D7", "--report=" + report, "--", base, "b"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(report).rfind("exit=0\n", 0), 0u);

    // The program's own option in that form reaches the program as it takes it: the chip,
    // erased, saved to the name upper-cased with ".KBN".
    const std::string directory = TempPath("saved");
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    ToolRun read = RunTool("km7-sim", {"--read=" + directory + "/old"});
    ASSERT_EQ(read.status, 0) << read.err;
    const std::string saved = ReadFileBytes(directory + "/OLD.KBN");
    EXPECT_EQ(saved.size(), 0x80000u);
    EXPECT_TRUE(saved == std::string(0x80000, '\xFF'));
}

// --drive POS=PRODUCT,REVISION: the drive answers INQUIRY with both, blank-padded to 16 and 4
// characters, and an accepted drive's revision is the BEFORE FIRMWARE cell (row 15, from
// column 13). The run ends early, the drive never entering flash mode, once the drive is shown.
TEST(Km7SimOptions, DriveSetsTheRevisionThatTheScreenShowsBeforeTheUpdate) {
    struct Case {
        std::vector<std::string> drive;
        const char* inquiry;  // the log's first line from "product" on
        const char* cell;     // nullptr: a drive of another model, never accepted
    };
    const Case cases[] = {
        {{}, "product \"RW/DVD TRX-7310K\" revision \"1.20\"", "1.20"},
        {{"--drive", "1=RW/DVD TRX-7310K"},
         "product \"RW/DVD TRX-7310K\" revision \"1.20\"",
         "1.20"},
        {{"--drive", "1=RW/DVD TRX-7310K,1.05"},
         "product \"RW/DVD TRX-7310K\" revision \"1.05\"",
         "1.05"},
        {{"--drive=3=RW/DVD TRX-7310K,9"},
         "product \"RW/DVD TRX-7310K\" revision \"9   \"",
         "9   "},
        {{"--drive", "2=RW/DVD TRX-7310K,2.1"},
         "product \"RW/DVD TRX-7310K\" revision \"2.1 \"",
         "2.1 "},
        // The revision follows the last comma: the product keeps its own.
        {{"--drive", "1=RW/DVD,TRX,1.07"},
         "product \"RW/DVD,TRX      \" revision \"1.07\"",
         nullptr},
    };
    TestImage image(1, 7);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    const std::string log = TempPath("log.txt");
    const std::string screen = TempPath("screen.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.drive));
        std::vector<std::string> args = c.drive;
        args.insert(args.end(),
                    {"--fault", "no-flash-mode", "--log", log, "--screen", screen, base, "b"});
        ToolRun run = RunTool("km7-sim", args);
        EXPECT_EQ(run.status, 254) << run.err;
        const std::vector<std::string> lines = SplitLines(ReadFileBytes(log));
        ASSERT_FALSE(lines.empty());
        const std::size_t product = lines[0].find("product ");
        ASSERT_NE(product, std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].substr(product, std::strlen(c.inquiry)), c.inquiry);
        if (c.cell != nullptr) {
            std::string error;
            std::optional<ScreenModel> dump = ReadScreenDump(screen, &error);
            ASSERT_TRUE(dump.has_value()) << error;
            EXPECT_EQ(dump->RowText(15).substr(7, 9), std::string("Rev. ") + c.cell);
        }
    }
}

TEST(Km7SimOptions, VersionIsTheProgramsOwn) {
    // The version of the usage text's first line.
    for (const char* tool : {"km7-sim", "km7-image"}) {
        ToolRun run = RunTool(tool, {"--version"});
        EXPECT_EQ(run.status, 0) << tool;
        EXPECT_EQ(run.out, std::string(tool) + " Ver 1.01\n");
    }
}

TEST(Km7SimOptions, FlashInOfTheWrongSizeAndAMalformedGuardSetting) {
    std::string flashIn = TempPath("small.bin");
    WriteFileBytes(flashIn, std::string(1000, '\xFF'));
    ToolRun wrongSize = RunTool("km7-sim", {"--flash-in", flashIn, "fw"});
    EXPECT_EQ(wrongSize.status, 2);
    EXPECT_NE(wrongSize.err.find("flash"), std::string::npos) << wrongSize.err;

    ToolRun badGuard = RunTool("km7-sim", {"fw"}, {"KM7_GUARD=zz"});
    EXPECT_EQ(badGuard.status, 2);
    EXPECT_NE(badGuard.err.find("KM7_GUARD"), std::string::npos) << badGuard.err;
}

// The flash addresses and bytes of the read steps behind the last write step of a trace: the
// address step (sector count 0x15, cylinder high, cylinder low; bit 7 of the code is A16, the
// features register A19-A17), then sector count 0x20 and 0x08, then the sector number read.
std::vector<std::pair<unsigned, unsigned>> ReadsAfterLastWrite(const std::string& trace) {
    std::vector<std::pair<unsigned, unsigned>> reads;
    unsigned features = 0, a16 = 0, high = 0, low = 0, last = 0, before = 0;
    std::size_t start = 0;
    while (start < trace.size()) {
        std::size_t end = trace.find('\n', start);
        const std::string line = trace.substr(start, end - start);
        start = end + 1;
        unsigned port = 0, value = 0;
        char kind[4] = {};
        if (std::sscanf(line.c_str(), "%3s %x %x", kind, &port, &value) != 3) {
            continue;
        }
        const bool write = std::string(kind) == "W8";
        if (write && port == 0x1F1) {
            features = value & 7;
        } else if (write && port == 0x1F5) {
            high = value;
        } else if (write && port == 0x1F4) {
            low = value;
        } else if (write && port == 0x1F2) {
            if ((value & 0x7F) == 0x15) {
                a16 = value >> 7;
            }
            if ((value & 0x7F) == 0x60) {
                reads.clear();
            }
            before = last;
            last = value & 0x7F;
        } else if (std::string(kind) == "R8" && port == 0x1F3 && last == 0x08 && before == 0x20) {
            reads.emplace_back(features << 17 | a16 << 16 | high << 8 | low, value);
            last = 0;
        }
    }
    return reads;
}

TEST(Km7SimRun, AnUpdateLeavesFlashReportTraceAndScreen) {
    TestImage image(2, 5);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    std::string flashOut = TempPath("flash.bin");
    std::string report = TempPath("report.txt");
    std::string trace = TempPath("trace.txt");
    std::string screen = TempPath("screen.txt");

    ToolRun run = RunTool("km7-sim", {"--chip", "BF:D7", "--flash-out", flashOut, "--report",
                                      report, "--trace", trace, "--screen", screen, base, "b"});
    ASSERT_EQ(run.status, 0) << run.err;

    std::string flash = ReadFileBytes(flashOut);
    ASSERT_EQ(flash.size(), 0x80000u);
    EXPECT_EQ(flash.substr(0, image.Bytes().size()),
              std::string(image.Bytes().begin(), image.Bytes().end()));
    EXPECT_EQ(flash.substr(image.Bytes().size()),
              std::string(0x80000 - image.Bytes().size(), '\xFF'));

    std::string text = ReadFileBytes(report);
    EXPECT_NE(text.find("exit=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("violations=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("flash_mode_at_exit=0\n"), std::string::npos) << text;

    // The trace begins with the drive reset at the secondary master, the first position of
    // the scan, and ends with the leave-flash-mode command at the primary master.
    std::string lines = ReadFileBytes(trace);
    EXPECT_EQ(lines.substr(0, 19), "W8 176 A0\nW8 177 08") << lines.substr(0, 40);
    std::size_t tail = lines.rfind("W8 1F2 88\nW8 1F1 03\nW8 1F7 81\nR8 1F7 ");
    ASSERT_NE(tail, std::string::npos);
    EXPECT_EQ(lines.find('\n', tail + 36), lines.size() - 1);
    // Before it, after the last window, every byte of the image's two windows is read back in
    // order, and reads as the image.
    const auto reads = ReadsAfterLastWrite(lines.substr(0, tail));
    ASSERT_GE(reads.size(), image.Bytes().size());
    const std::size_t first = reads.size() - image.Bytes().size();
    for (std::size_t i = 0; i < image.Bytes().size(); ++i) {
        ASSERT_EQ(reads[first + i].first, i) << "read " << i;
        ASSERT_EQ(reads[first + i].second, image.Bytes()[i]) << "byte " << i;
    }
    // The read-back's last read is the last byte's, just before the leave command.
    char lastRead[128];
    std::snprintf(lastRead, sizeof lastRead,
                  "W8 1F2 95\nW8 1F5 FF\nW8 1F4 FF\nR8 1F7 70\nW8 1F2 A0\nW8 1F2 88\nR8 1F3 %02X\n",
                  image.Bytes()[0x1FFFF]);
    EXPECT_EQ(lines.substr(tail - std::strlen(lastRead), std::strlen(lastRead)), lastRead);

    std::string error;
    std::optional<ScreenModel> dump = ReadScreenDump(screen, &error);
    ASSERT_TRUE(dump.has_value()) << error;
    char checksum[48];
    std::snprintf(checksum, sizeof checksum, ">>> FIRMWARE CHECK SUM CODE [ %04X ] <<<  ",
                  image.Checksum());
    EXPECT_EQ(dump->RowText(19).substr(21, 42), checksum);
    EXPECT_EQ(dump->RowText(20).substr(26, 30), " >> FIRMWARE UPGRADE DONE ! <<");
    EXPECT_EQ(dump->cursorY, 24);
}

// The program's --read through km7-sim: the chip saved where the name says (its directory
// matched ignoring case, as the program upper-cases the name), and km7-image describing the
// saved firmware with the identity it holds and the checksum the closing screen showed.
TEST(Km7SimRun, ReadSavesTheChipForKm7ImageToDescribe) {
    TestImage old(8, 23);
    Identity identity;
    identity.revision = "1.07";
    identity.date = "2002/11/05";
    old.PlaceIdentity(0x480, identity);
    const std::string flashIn = TempPath("old.bin");
    WriteFileBytes(flashIn, std::string(old.Bytes().begin(), old.Bytes().end()));
    const std::string directory = TempPath("saved");
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::string report = TempPath("report.txt");
    const std::string screen = TempPath("screen.txt");

    ToolRun run = RunTool("km7-sim", {"--flash-in", flashIn, "--report", report, "--screen", screen,
                                      "--read", directory + "/old"});
    ASSERT_EQ(run.status, 0) << run.err;

    EXPECT_EQ(ReadFileBytes(directory + "/OLD.KBN"),
              std::string(old.Bytes().begin(), old.Bytes().end()));
    const std::string text = ReadFileBytes(report);
    for (const char* line :
         {"erases=0\n", "programs=0\n", "violations=0\n", "flash_mode_at_exit=0\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    char checksum[48];
    std::snprintf(checksum, sizeof checksum, ">>> FIRMWARE CHECK SUM CODE [ %04X ] <<<",
                  old.Checksum());
    std::string error;
    std::optional<ScreenModel> dump = ReadScreenDump(screen, &error);
    ASSERT_TRUE(dump.has_value()) << error;
    EXPECT_EQ(dump->RowText(19).substr(21, 40), checksum);

    ToolRun info = RunTool("km7-image", {"info", directory + "/OLD.KBN"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("vendor \"KARVOLIN\" product \"RW/DVD TRX-7310K\" revision "
                            "\"1.07\" date \"2002/11/05\""),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find(checksum), std::string::npos) << info.out;
}

// The cycle the hardware guide shows: the old firmware saved with the update (--backup after
// km7-sim's own options), and written back over the updated chip.
TEST(Km7SimRun, BackupWithTheUpdateThenTheOldFirmwareWrittenBack) {
    TestImage old(4, 24);
    old.PlaceIdentity(0x480, Identity{});
    TestImage image(1, 25);
    image.PlaceIdentity(0x200, Identity{});
    const std::string directory = TempPath("cycle");
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::string chip = directory + "/chip.bin";
    const std::string updated = directory + "/new.bin";
    const std::string back = directory + "/back.bin";
    const std::string oldBytes(old.Bytes().begin(), old.Bytes().end());
    WriteFileBytes(chip, oldBytes);
    image.WriteBinary(directory + "/FW.KBN");

    ToolRun update = RunTool("km7-sim", {"--chip", "30", "--flash-in", chip, "--flash-out", updated,
                                         "--backup", directory + "/old", directory + "/fw", "b"});
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_EQ(ReadFileBytes(directory + "/OLD.KBN"), oldBytes);
    const std::string flash = ReadFileBytes(updated);
    EXPECT_EQ(flash.substr(0, 0x10000), std::string(image.Bytes().begin(), image.Bytes().end()));
    EXPECT_EQ(flash.substr(0x10000), oldBytes.substr(0x10000));

    ToolRun restore = RunTool("km7-sim", {"--chip", "30", "--flash-in", updated, "--flash-out",
                                          back, directory + "/old", "b"});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_TRUE(ReadFileBytes(back) == oldBytes);
}

TEST(Km7SimRun, TheProgramsOwnStatusesPassThrough) {
    ToolRun usage = RunTool("km7-sim", {});
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(usage.out.find("Usage: km7 <FILENAME> [IDE port] [B]"), std::string::npos);

    ToolRun missing = RunTool("km7-sim", {TempPath("absent")});
    EXPECT_EQ(missing.status, 252);
    EXPECT_NE(missing.out.find("fail to open input file!"), std::string::npos) << missing.out;

    ToolRun wrongGuard =
        RunTool("km7-sim", {"--guard", "1234", TempPath("absent")}, {"KM7_GUARD=4321"});
    EXPECT_EQ(wrongGuard.status, 252) << "--guard sets both sides";
}

// --drive-guard sets the word the drive takes, apart from the program's (--guard, KM7_GUARD).
TEST(Km7SimRun, TheDriveTakesTheGuardWordThatDriveGuardGives) {
    TestImage image(1, 3);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    struct GuardCase {
        std::vector<std::string> args;
        const char* setting;
        int status;  // 254: the drive refused the upgrade packet
    };
    const GuardCase cases[] = {
        {{"--drive-guard", "1234", "--guard", "5A7C"}, "KM7_GUARD=5A7C", 254},
        {{"--drive-guard", "1234"}, "KM7_GUARD=5A7C", 254},
        {{"--drive-guard", "1234"}, "KM7_GUARD=1234", 0},
        {{"--drive-guard", "1234", "--guard", "1234"}, "KM7_GUARD=4321", 0},
        {{"--drive-guard", "4321"}, "KM7_GUARD=4321", 0},
    };
    for (const GuardCase& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {base, "1", "b"});
        ToolRun run = RunTool("km7-sim", args, {c.setting});
        EXPECT_EQ(run.status, c.status) << c.args[1] << " " << c.setting << "\n" << run.err;
    }
}

// The exit status of km7-sim with its standard output a pipe that nobody reads, as in
// "km7-sim ... | true"; -1 when a signal ended it.
int StatusWithClosedOutput(std::vector<std::string> args) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return -2;
    }
    close(pipeEnds[0]);
    std::string tool = std::string(KM7_BUILD_DIR) + "/km7-sim";
    args.insert(args.begin(), tool);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
        signal(SIGPIPE, SIG_DFL);  // as a shell starts it
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// A closed output changes no status: the update, the usage text and an error keep theirs.
TEST(Km7SimRun, AClosedOutputKeepsTheProgramsOwnStatus) {
    TestImage image(1, 5);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    EXPECT_EQ(StatusWithClosedOutput({base, "b"}), 0);
    EXPECT_EQ(StatusWithClosedOutput({}), 1);
    EXPECT_EQ(StatusWithClosedOutput({TempPath("absent")}), 252);
    EXPECT_EQ(StatusWithClosedOutput({"--help"}), 0);
}

// The virtual microseconds a report gives; 0 when it gives none.
unsigned long long VirtualMicros(const std::string& report) {
    const std::string key = "virtual_us=";
    const std::size_t at = report.find(key);
    return at == std::string::npos ? 0 : std::stoull(report.substr(at + key.size()));
}

// A chip whose toggle bit never settles after any erase: the default chip's sector erase and a
// 64 KB chip erased whole both end with the erase error within ten minutes of virtual time.
TEST(Km7SimRun, AChipThatNeverFinishesAnEraseEndsWithinTenMinutes) {
    TestImage image(1, 5);
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    for (const char* chip : {"10", "58"}) {
        std::string report = TempPath("report.txt");
        ToolRun run = RunTool("km7-sim", {"--chip", chip, "--fault", "toggle-stuck=121", "--report",
                                          report, base, "b"});
        EXPECT_EQ(run.status, 246) << chip << " " << run.err;
        EXPECT_NE(run.out.find("fail to erase flash!"), std::string::npos) << run.out;
        const unsigned long long spent = VirtualMicros(ReadFileBytes(report));
        EXPECT_GT(spent, 0u) << chip;
        EXPECT_LT(spent, 600'000'000u) << chip;
    }
}

}  // namespace
}  // namespace km7::test

namespace km7::test {
namespace {

// Which chips each fault can strike, from the events it counts: erases, byte programs and the
// toggle wait after them happen on byte-programming chips, page writes on page-write chips,
// the rest on the drive or the PC whatever the chip.
struct FaultChips {
    const char* name;
    const char* heading;  // part of the heading of its group in --help
};

const FaultChips kFaultChips[] = {
    {"erase-fail", "byte-programming"},
    {"program-fail", "byte-programming"},
    {"toggle-stuck", "byte-programming"},
    {"page-fail", "page-write"},
    {"page-stuck", "page-write"},
    {"busy", "any chip"},
    {"stop-error", "any chip"},
    {"in-flash-mode", "any chip"},
    {"stuck-flash-mode", "any chip"},
    {"no-flash-mode", "any chip"},
    {"no-ids", "any chip"},
    {"read-stall", "any chip"},
    {"alloc-fail", "any chip"},
    {"power-cut", "any chip"},
};

TEST(Km7SimHelp, ListsEveryFaultWithWhatItDoesUnderTheChipsItStrikes) {
    ToolRun run = RunTool("km7-sim", {"--help"});
    ASSERT_EQ(run.status, 0);
    for (const FaultChips& fault : kFaultChips) {
        const std::string entry = std::string("\n  ") + fault.name;
        std::size_t at = run.out.find(entry + "=");
        at = at != std::string::npos ? at : run.out.find(entry + " ");
        ASSERT_NE(at, std::string::npos) << fault.name << "\n" << run.out;
        const std::size_t heading = run.out.rfind("\nFaults of ", at);
        ASSERT_NE(heading, std::string::npos) << fault.name;
        const std::string headingLine =
            run.out.substr(heading + 1, run.out.find('\n', heading + 1) - heading - 1);
        EXPECT_NE(headingLine.find(fault.heading), std::string::npos)
            << fault.name << ": " << headingLine;
        // The form with its N and M (or POS), then what it does.
        const std::string line = run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
        EXPECT_GT(line.size(), 40u) << line;
    }
}

TEST(Km7SimFaults, AFaultThatCannotStrikeTheChipIsWarnedOf) {
    struct Case {
        std::vector<std::string> options;
        bool warns;
    };
    const Case cases[] = {
        {{"--fault", "page-fail"}, true},  // the default chip, row 10, programs byte by byte
        {{"--fault", "page-stuck=2"}, true},
        {{"--chip", "13", "--fault", "program-fail"}, true},  // row 13 writes pages
        {{"--chip", "13", "--fault", "erase-fail"}, true},
        {{"--chip", "13", "--fault", "toggle-stuck"}, true},
        {{"--fault", "erase-fail"}, false},
        {{"--chip", "13", "--fault", "page-fail"}, false},
        {{"--chip", "13", "--fault", "stop-error"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(TempPath("absent"));
        ToolRun run = RunTool("km7-sim", args);
        EXPECT_EQ(run.status, 252) << "the run goes ahead: " << run.err;
        const std::string warning =
            "km7-sim: warning: --fault " + c.options.back().substr(0, c.options.back().find('='));
        EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warns) << run.err;
    }
}

}  // namespace
}  // namespace km7::test
