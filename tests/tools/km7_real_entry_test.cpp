// The entry of km7 on real ports, run in a child process over a fake machine: an update that
// gets as far as its first port cycle reads the kernel's port table, asks for the ports of its
// run and no others, or ends with status 254 and the reason, with no cycle done, the real
// clock installed and the signals already held; help and version come before all of it. An
// image that the check refuses never gets as far: neither the port table nor the ports are
// asked for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/ide_controllers.hpp"
#include "platform/screen_dump.hpp"
#include "platform/x86_port_bus.hpp"
#include "tests/support/ioports_tables.hpp"
#include "tests/support/prepared_pcs.hpp"
#include "tests/support/sysfs_tree.hpp"
#include "tests/support/test_image.hpp"
#include "tools/km7/real_entry.hpp"

namespace km7 {
namespace {

// Says what the first cycle found, then refuses, as a kernel does for a user without rights.
int RefuseAccess(unsigned long, unsigned long, int) {
    std::fputs(
        dynamic_cast<RealClock*>(&InstalledClock()) != nullptr ? "[real clock]" : "[another clock]",
        stderr);
    std::raise(SIGTERM);  // sent at the worst moment: it must be held by now
    errno = EPERM;
    return -1;
}
[[noreturn]] void NoCycle() {
    std::fputs("a port cycle was done\n", stderr);
    std::_Exit(99);
}
BYTE InByte(WORD) { NoCycle(); }
void OutByte(WORD, BYTE) { NoCycle(); }
WORD InWord(WORD) { NoCycle(); }
void OutWord(WORD, WORD) { NoCycle(); }

bool NoClaims(std::string* table) {
    *table = "0000-0cf7 : PCI Bus 0000:00\n  01f0-01f7 : 0000:00:01.1\n";
    return true;
}

constexpr PortInstructions kRefusing{RefuseAccess, InByte, OutByte, InWord, OutWord, NoClaims};

// Grants each range and tells it; the first cycle ends the child with 77.
int TellAndGrant(unsigned long first, unsigned long count, int) {
    std::fprintf(stderr, "[%lX+%lu]", first, count);
    return 0;
}
[[noreturn]] void FirstCycle() {
    std::fputs("[cycle]", stderr);
    std::_Exit(77);
}
BYTE FirstIn(WORD) { FirstCycle(); }
void FirstOut(WORD, BYTE) { FirstCycle(); }
WORD FirstInWord(WORD) { FirstCycle(); }
void FirstOutWord(WORD, WORD) { FirstCycle(); }
constexpr PortInstructions kGranting{TellAndGrant, FirstIn,      FirstOut,
                                     FirstInWord,  FirstOutWord, NoClaims};

// The driver bound to the controller holds both channels.
bool DriverBound(std::string* table) {
    *table = test::kIoportsDriverBound;
    return true;
}
constexpr PortInstructions kClaimed{TellAndGrant, FirstIn,      FirstOut,
                                    FirstInWord,  FirstOutWord, DriverBound};

int AccessAsked(unsigned long, unsigned long, int) {
    std::fputs("port access was asked for\n", stderr);
    std::_Exit(98);
}
bool TableRead(std::string*) {
    std::fputs("the port table was read\n", stderr);
    std::_Exit(96);
}
constexpr PortInstructions kNeverAsked{AccessAsked, InByte, OutByte, InWord, OutWord, TableRead};

// A directory holding FW.KBN and FW.HEX, good images for the default drive; the child works
// there.
std::string ImageDirectory() {
    const std::string directory = test::TempPath("real-entry");
    std::filesystem::create_directories(directory);
    test::TestImage image(1);
    image.PlaceIdentity(0x100, test::Identity{});
    image.WriteBinary(directory + "/FW.KBN");
    image.WriteHex(directory + "/FW.HEX");
    return directory;
}

// In the child: no terminal, and a virtual clock left over that the entry must replace; the
// working directory holds the images.
[[noreturn]] void RunTheEntry(std::vector<std::string> args, const PortInstructions* instructions,
                              const std::string& directory = ImageDirectory()) {
    if (chdir(directory.c_str()) != 0) {
        std::_Exit(97);
    }
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
    static VirtualClock leftOver;
    InstallClock(&leftOver);
    SetExitHandler(nullptr);
    ClearExitActions();
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    realtool::RunOnRealPorts(static_cast<int>(args.size()), argv.data(), "5A7C", instructions);
}

TEST(Km7RealEntryDeathTest, RefusedAccessEndsTheUpdateWith254AtItsFirstCycle) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"km7", "fw", "1", "b"}, {"km7", "fw"}, {"km7", "--read", "old", "1"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EXIT(RunTheEntry(args, &kRefusing), ::testing::ExitedWithCode(254),
                    "^\\[real clock\\]km7: signal SIGTERM came during the update and was held "
                    "until its end[^\n]*\n"
                    "km7: no access to the IDE ports: the kernel refused them: km7 is not "
                    "running as root[^\n]*\n"
                    "km7: nothing was written to any port. Run km7 as root, and make sure no "
                    "kernel driver owns the drive's IDE channel");
    }
}

// Only the forced channel's task file and control port; both channels for a scan.
TEST(Km7RealEntryDeathTest, AsksForThePortsOfItsRunAndNoOthers) {
    EXPECT_EXIT(RunTheEntry({"km7", "fw", "3", "b"}, &kGranting), ::testing::ExitedWithCode(77),
                "^\\[170\\+8\\]\\[376\\+1\\]\\[cycle\\]$");
    EXPECT_EXIT(RunTheEntry({"km7", "fw", "2"}, &kGranting), ::testing::ExitedWithCode(77),
                "^\\[1F0\\+8\\]\\[3F6\\+1\\]\\[cycle\\]$");
    EXPECT_EXIT(RunTheEntry({"km7", "fw"}, &kGranting), ::testing::ExitedWithCode(77),
                "^\\[1F0\\+8\\]\\[3F6\\+1\\]\\[170\\+8\\]\\[376\\+1\\]\\[cycle\\]$");
}

// With --channel, the channel's task file and control port alone, for a forced position and
// for the search of its two; a native channel is taken from the PC's controllers.
TEST(Km7RealEntryDeathTest, AsksForTheChannelOfItsOptionAndNoOther) {
    EXPECT_EXIT(RunTheEntry({"km7", "--channel", "0x1e8,0x3ee", "fw", "1", "b"}, &kGranting),
                ::testing::ExitedWithCode(77), "^\\[1E8\\+8\\]\\[3EE\\+1\\]\\[cycle\\]$");
    EXPECT_EXIT(RunTheEntry({"km7", "--channel", "168,36e", "fw"}, &kGranting),
                ::testing::ExitedWithCode(77), "^\\[168\\+8\\]\\[36E\\+1\\]\\[cycle\\]$");
    const test::SysfsTree tree("real-entry-" + std::to_string(getpid()));
    tree.Add(test::kNativeCard);
    const auto native = [&tree] {
        InstallIdeControllerSource([root = tree.Root()] { return ListPciIdeControllers(root); });
        RunTheEntry({"km7", "--channel", "0xd800,0xdc02", "--read", "old", "2"}, &kGranting);
    };
    EXPECT_EXIT(native(), ::testing::ExitedWithCode(77),
                "^\\[D800\\+8\\]\\[DC02\\+1\\]\\[cycle\\]$");
}

// A channel a driver holds: "check the IDE port" (254) and the claim, with nothing asked for
// and not one cycle, the leave-flash-mode command of the error exit included.
TEST(Km7RealEntryDeathTest, AChannelThatADriverHoldsEndsWith254AndNothingAskedFor) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"km7", "fw", "1"}, {"km7", "fw", "4", "b"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EXIT(RunTheEntry(args, &kClaimed), ::testing::ExitedWithCode(254),
                    "^km7: the IDE channel is in use: ports 0(1F0-01F7|170-0177) are claimed "
                    "by ata_piix \\(/proc/ioports\\)\\.\n"
                    "km7: nothing was written to any port\\. Free the channel first: unbind "
                    "its controller from the driver \\(echo 0000:00:01\\.1 > "
                    "/sys/bus/pci/drivers/ata_piix/unbind\\), or remove the driver's module "
                    "\\(modprobe -r ata_piix\\); see \"Freeing the channel\" in "
                    "docs/hardware\\.md\\.\n"
                    "km7: the chip: this run erased and wrote nothing; it holds what it held "
                    "before, and nothing needs doing for it\\.\n$");
    }
}

// A refused command line, without a guard word: status 2 and the reason, before the port table
// and the ports are asked for.
TEST(Km7RealEntryDeathTest, ARefusedCommandLineAsksForNothing) {
    const auto refuse = [](std::vector<std::string> args) {
        dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        realtool::RunOnRealPorts(static_cast<int>(args.size()), argv.data(), nullptr, &kNeverAsked);
    };
    EXPECT_EXIT(refuse({"km7", "--read", "old", "fw"}), ::testing::ExitedWithCode(2),
                "^km7: --read old fw: only a position 1 to 4 may follow --read NAME\\. Nothing "
                "was done\\.\n$");
    EXPECT_EXIT(refuse({"km7", "--x", "3"}), ::testing::ExitedWithCode(2),
                "^km7: --x: an image's FILENAME does not begin with \"--\"");
}

// In the child: km7 with this one argument, its standard output where the test reads.
[[noreturn]] void AskTheEntry(const char* ask) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::string arg = ask;
    std::string name = "km7";
    char* argv[] = {name.data(), arg.data(), nullptr};
    realtool::RunOnRealPorts(2, argv, nullptr, &kGranting);
}

// Help and version: plain text on standard output, status 0, no port, no setting needed.
TEST(Km7RealEntryDeathTest, HelpAndVersionComeBeforeEverything) {
    for (const char* ask : {"--help", "-h"}) {
        SCOPED_TRACE(ask);
        EXPECT_EXIT(AskTheEntry(ask), ::testing::ExitedWithCode(0),
                    "^km7 Ver 1\\.01: [^\n]*\n\nUsage: km7 \\[--backup NAME\\] <FILENAME> "
                    "\\[IDE port\\] \\[B\\]\n       km7 --read NAME \\[IDE port\\]\n       "
                    "km7 --verify <FILENAME> \\[IDE port\\] \\[B\\]\n       "
                    "km7 --channel CMD,CTL \\[--backup NAME\\] <FILENAME> \\[IDE port\\] "
                    "\\[B\\]\n       km7 --channels\n       km7 --help \\| -h \\| --version\n");
    }
    EXPECT_EXIT(AskTheEntry("--version"), ::testing::ExitedWithCode(0), "^km7 Ver 1\\.01\n$");
}

TEST(Km7RealEntryDeathTest, WithoutPortInstructionsTheUpdateEndsWith254AndSaysSo) {
    EXPECT_EXIT(RunTheEntry({"km7", "fw"}, nullptr), ::testing::ExitedWithCode(254),
                "^km7: no access to the IDE ports: this build has no port instructions; km7 "
                "reaches a real drive on x86 Linux only.\n");
}

// A missing image, and one the readers refuse: the update ends before its first port cycle,
// so neither the port table nor the ports are ever asked for.
TEST(Km7RealEntryDeathTest, AnImageTheCheckRefusesNeverAsksForThePorts) {
    const std::string directory = ImageDirectory();
    test::TestImage(1).WriteBinary(directory + "/BAD.HEX");  // binary bytes under a HEX name
    // Only the cause of the 252 follows the screen, and for both that the chip is untouched.
    EXPECT_EXIT(RunTheEntry({"km7", "missing", "b"}, &kNeverAsked, directory),
                ::testing::ExitedWithCode(252), "^km7: cannot open the image MISSING\\.KBN: ");
    EXPECT_EXIT(RunTheEntry({"km7", "bad", "1"}, &kNeverAsked, directory),
                ::testing::ExitedWithCode(249),
                "^km7: the chip: this run erased and wrote nothing; it holds what it held "
                "before, and nothing needs doing for it\\.\n$");
}

// KM7_SCREEN names a file for the final screen: the message box's error line of the 252 in
// white on blue, as the screen holds it, with the output not a terminal.
TEST(Km7RealEntryDeathTest, TheFinalScreenIsSavedWhereKm7ScreenSays) {
    const std::string directory = ImageDirectory();
    const std::string dumpPath = directory + "/screen.txt";
    EXPECT_EXIT(
        {
            setenv(realtool::kScreenDumpSetting, dumpPath.c_str(), 1);
            RunTheEntry({"km7", "missing", "b"}, &kNeverAsked, directory);
        },
        ::testing::ExitedWithCode(252), "^km7: cannot open the image MISSING\\.KBN: ");
    std::string error;
    std::optional<ScreenModel> screen = ReadScreenDump(dumpPath, &error);
    ASSERT_TRUE(screen.has_value()) << error;
    const std::string message = "   >>> ERROR : fail to open input file!";
    std::string row;
    for (int x = 7; x < 7 + static_cast<int>(message.size()); ++x) {
        const Cell& cell = screen->At(x, 22);
        row += static_cast<char>(cell.ch);
        EXPECT_EQ(cell.fg, 15) << x;
        EXPECT_EQ(cell.bg, 1) << x;
    }
    EXPECT_EQ(row, message);
}

}  // namespace
}  // namespace km7
