// build/km7 as a process, on the paths that come before any port: the usage text, for any
// user and without KM7_GUARD, and the checks of KM7_GUARD before an update. Every run is behind
// the tripwire on ioperm and iopl, so a run that ends normally never asked for a port.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ioports_tables.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"
#include "tests/tools/km7_real_run.hpp"

namespace km7::test {
namespace {

using ::testing::IsSubstring;

RealToolRun RunKm7(const std::vector<std::string>& args,
                   const std::vector<std::string>& environment) {
    RealToolRun run = RunRealToolBehindTripwire(args, environment);
    EXPECT_EQ(run.signal, 0) << (run.signal == SIGSYS ? "km7 asked for port access" : "killed");
    return run;
}

TEST(Km7RealTripwire, KillsAtAWatchedCallAndLetsOthersThrough) {
    EXPECT_EXIT(
        {
            if (!InstallTripwire({SYS_getppid})) {
                _exit(3);
            }
            syscall(SYS_getpid);
            std::fputs("getpid passed", stderr);
            syscall(SYS_getppid);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGSYS), "^getpid passed$");
}

TEST(Km7RealProcess, TheUsageTextNeedsNoSettingAndNoPort) {
    // No argument, "/?" (also with a position after it), four arguments; a save option
    // without its name or without the file name after it.
    const std::vector<std::vector<std::string>> commandLines = {
        {}, {"/?"}, {"/?", "2"}, {"fw", "1", "b", "x"}, {"--read"}, {"--backup", "old"}};
    for (const auto& args : commandLines) {
        SCOPED_TRACE(::testing::PrintToString(args));
        RealToolRun run = RunKm7(args, {});
        if (!run.started) {
            GTEST_SKIP() << "the kernel takes no system-call filter here";
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "");
        // Standard output is no terminal: the final screen, as plain text, rows trimmed.
        std::vector<std::string> rows = SplitLines(run.out);
        ASSERT_EQ(rows.size(), 25u) << run.out;
        EXPECT_EQ(rows[0], "");
        ASSERT_GE(rows[1].size(), 10u);
        EXPECT_EQ(rows[1].substr(rows[1].size() - 10), ", Ver 1.01");
        EXPECT_EQ(rows[2], "");
        EXPECT_EQ(rows[3], "Usage: km7 <FILENAME> [IDE port] [B]");
        EXPECT_EQ(rows[4], "");
        EXPECT_EQ(rows[5], " <FILENAME> : WITH NO EXTENSION");
        EXPECT_EQ(rows[6], "  IDE port  : Option, Forced Download");
        EXPECT_EQ(rows[7], "              1 - 1st IDE, master");
        EXPECT_EQ(rows[8], "              2 - 1st IDE, slave");
        EXPECT_EQ(rows[9], "              3 - 2nd IDE, master");
        EXPECT_EQ(rows[10], "              4 - 2nd IDE, slave");
        EXPECT_EQ(rows[11], "  File type : B - binary(FILENAME.KBN)");
        EXPECT_EQ(rows[12], "              defaullt - FILENAME.HEX");
        for (std::size_t row = 13; row < rows.size(); ++row) {
            EXPECT_EQ(rows[row], "") << "row " << row + 1;
        }
    }
}

TEST(Km7RealProcess, AMalformedSettingDoesNotStopTheUsageText) {
    RealToolRun run = RunKm7({"/?"}, {"KM7_GUARD=xyz"});
    if (!run.started) {
        GTEST_SKIP() << "the kernel takes no system-call filter here";
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_PRED_FORMAT2(IsSubstring, "Usage: km7 <FILENAME> [IDE port] [B]", run.out);
    EXPECT_EQ(run.err, "");
}

TEST(Km7RealProcess, AnUpdateWithoutAUsableGuardWordEndsWithStatus2BeforeAnyPort) {
    struct Case {
        std::vector<std::string> environment;
        const char* problem;
    };
    const Case cases[] = {
        {{}, "km7: KM7_GUARD is not set.\n"},
        {{"KM7_GUARD="}, "km7: KM7_GUARD is not a hex word.\n"},
        {{"KM7_GUARD=12345"}, "km7: KM7_GUARD is not a hex word.\n"},
        {{"KM7_GUARD=0x"}, "km7: KM7_GUARD is not a hex word.\n"},
        {{"KM7_GUARD=5A7G"}, "km7: KM7_GUARD is not a hex word.\n"},
        {{"KM7_GUARD= 5A7C"}, "km7: KM7_GUARD is not a hex word.\n"},
        {{"KM7_GUARD=-1"}, "km7: KM7_GUARD is not a hex word.\n"},
        {{"KM7_GUARD=0x1FFFF"}, "km7: KM7_GUARD is not a hex word.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.environment));
        for (const auto& args :
             std::vector<std::vector<std::string>>{{"fw"},
                                                   {"fw", "3"},
                                                   {"fw", "b"},
                                                   {"--read", "old"},
                                                   {"--backup", "old", "fw", "b"}}) {
            RealToolRun run = RunKm7(args, c.environment);
            if (!run.started) {
                GTEST_SKIP() << "the kernel takes no system-call filter here";
            }
            EXPECT_EQ(run.status, 2);
            // Before the screen: nothing on standard output, the reason on standard error.
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.rfind(c.problem, 0), 0u) << run.err;
            EXPECT_PRED_FORMAT2(IsSubstring, "guard word of the drive's upgrade packet", run.err);
            EXPECT_PRED_FORMAT2(IsSubstring, "Nothing was written to any port.", run.err);
        }
    }
}

// The program's own options named wrongly: refused before the setting is looked at, before the
// screen and before any port, with or without a usable guard word.
TEST(Km7RealProcess, MisusedOwnOptionsEndWithStatus2BeforeTheSettingAndAnyPort) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"--read", "-x"},
         "km7: --read -x: the name to save the chip to begins with \"-\"; give it right after "
         "--read, such as --read OLD. Nothing was done.\n"},
        {{"--backup", "old", "--read", "new"},
         "km7: --read: an image's FILENAME does not begin with \"--\"; the program's own options "
         "are --backup NAME, --read NAME, --verify FILENAME and --channel CMD,CTL, in front of "
         "it. Nothing was "
         "done.\n"},
        {{"--read", "old", "0"},
         "km7: --read old 0: only a position 1 to 4 may follow --read NAME. Nothing was done.\n"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& environment :
             {std::vector<std::string>{}, std::vector<std::string>{"KM7_GUARD=1234"}}) {
            SCOPED_TRACE(::testing::PrintToString(c.args) + ::testing::PrintToString(environment));
            RealToolRun run = RunKm7(c.args, environment);
            if (!run.started) {
                GTEST_SKIP() << "the kernel takes no system-call filter here";
            }
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.err);
        }
    }
}

// The channel listing reads sysfs and the kernel's port table and nothing else: no setting,
// no port access, and a channel that a driver claims is named with it.
TEST(Km7RealProcess, TheChannelListingNeedsNoSettingAndNoPort) {
    RealToolRun run = RunRealToolBehindTripwire({"--channels"}, {},
                                                {.portTable = std::string(kIoportsDriverBound)});
    if (!run.started) {
        GTEST_SKIP() << "the kernel takes no system-call filter here";
    }
    EXPECT_EQ(run.signal, 0) << "km7 asked for port access";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("IDE channels of this PC", 0), 0u) << run.out;
    EXPECT_PRED_FORMAT2(IsSubstring,
                        "  primary   legacy 1F0-1F7 and 3F6    claimed by ata_piix    "
                        "--channel 0x1F0,0x3F6\n",
                        run.out);
    EXPECT_EQ(run.out.find("E-IDE/ATAPI"), std::string::npos) << "the screen was drawn";
    EXPECT_EQ(run.err, "");
}

// Help and version as a user without privileges: their text, status 0, no screen, no port, and
// no setting needed (also with a malformed one).
TEST(Km7RealProcess, HelpAndVersionNeedNoSettingAndNoPort) {
    struct Case {
        const char* ask;
        const char* begins;
    };
    for (const Case& c :
         {Case{"--help", "km7 Ver 1.01: firmware update"},
          Case{"-h", "km7 Ver 1.01: firmware update"}, Case{"--version", "km7 Ver 1.01\n"}}) {
        for (const std::vector<std::string>& environment :
             std::vector<std::vector<std::string>>{{}, {"KM7_GUARD=xyz"}}) {
            SCOPED_TRACE(c.ask);
            RealToolRun run = RunRealToolBehindTripwire(
                {c.ask}, environment, {.portTable = std::nullopt, .unprivileged = true});
            if (!run.started) {
                GTEST_SKIP() << "the kernel takes no system-call filter here";
            }
            EXPECT_EQ(run.signal, 0) << "km7 asked for port access";
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out.rfind(c.begins, 0), 0u) << run.out;
            EXPECT_EQ(run.out.find("E-IDE/ATAPI"), std::string::npos) << "the screen was drawn";
            EXPECT_EQ(run.err, "");
        }
    }
    RealToolRun help = RunRealToolBehindTripwire({"--help"}, {},
                                                 {.portTable = std::nullopt, .unprivileged = true});
    EXPECT_PRED_FORMAT2(IsSubstring, "Usage: km7 [--backup NAME] <FILENAME> [IDE port] [B]\n",
                        help.out);
    EXPECT_PRED_FORMAT2(IsSubstring, "       km7 --read NAME [IDE port]\n", help.out);
    EXPECT_PRED_FORMAT2(IsSubstring, "KM7_GUARD", help.out);
    EXPECT_PRED_FORMAT2(IsSubstring, "docs/hardware.md", help.out);
}

// The kernel's port table as the process sees it, with the driver bound to the controller
// and without: a claimed channel ends the update with 254 and the claim, before any request
// for ports (the tripwire would kill it at its first); a free one goes on to ask for them.
// The images are good ones, so that the image check lets the update get that far.
TEST(Km7RealProcess, AChannelThatADriverHoldsIsNeverAskedFor) {
    const std::string fw = TempPath("fw");
    TestImage image(1);
    image.PlaceIdentity(0x100, Identity{});
    image.WriteBinary(fw + ".KBN");
    image.WriteHex(fw + ".HEX");
    const std::string bound = kIoportsDriverBound;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{fw}, {fw, "1"}, {fw, "3", "b"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        RealToolRun run = RunRealToolBehindTripwire(args, {"KM7_GUARD=5A7C"}, {.portTable = bound});
        if (!run.started) {
            GTEST_SKIP() << "no system-call filter or no user namespace here";
        }
        EXPECT_EQ(run.signal, 0) << "km7 asked for port access";
        EXPECT_EQ(run.status, 254);
        EXPECT_PRED_FORMAT2(IsSubstring, "fail to initial IDE port, check the IDE port!", run.out);
        EXPECT_PRED_FORMAT2(IsSubstring, "are claimed by ata_piix", run.err);
        EXPECT_PRED_FORMAT2(IsSubstring, "/sys/bus/pci/drivers/ata_piix/unbind", run.err);
    }
    const std::string unbound =
        "0000-0cf7 : PCI Bus 0000:00\n"
        "  0170-0177 : 0000:00:01.1\n"
        "  01f0-01f7 : 0000:00:01.1\n";
    RealToolRun free =
        RunRealToolBehindTripwire({fw, "3"}, {"KM7_GUARD=5A7C"}, {.portTable = unbound});
    if (!free.started) {
        GTEST_SKIP() << "no system-call filter or no user namespace here";
    }
    EXPECT_EQ(free.signal, SIGSYS) << "status " << free.status << ": " << free.err;
}

}  // namespace
}  // namespace km7::test
