// build/km7 --channel behind the tripwire, on a PC that a prepared sysfs tree and port table
// describe: an add-on card with both channels native at D000/D402 and D800/DC02, its
// bus-master block at E000. Ports of any other device, the card's bus-master block, a control
// port inside the command block, malformed text and a position beyond the channel's two end
// with status 2 and the reason, before the screen and any port; a native channel that a
// driver claims ends with 254, naming the driver, before any request for ports; a free one
// goes on to ask for its ports (the tripwire kills it there).
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/prepared_pcs.hpp"
#include "tests/support/sysfs_tree.hpp"
#include "tests/support/test_image.hpp"
#include "tests/tools/km7_real_run.hpp"

namespace km7::test {
namespace {

using ::testing::IsSubstring;

// A good image in the process's folder, so that only the channel can stop the update.
std::string GoodImage() {
    const std::string fw = TempPath("fw");
    TestImage image(1);
    image.PlaceIdentity(0x100, Identity{});
    image.WriteBinary(fw + ".KBN");
    return fw;
}

class Km7RealChannel : public ::testing::Test {
protected:
    void SetUp() override { tree_.Add(kNativeCard); }
    RealToolRun Run(const std::vector<std::string>& args, const std::string& portTable) {
        return RunRealToolBehindTripwire(
            args, {"KM7_GUARD=5A7C"},
            {.portTable = portTable, .pciDevices = tree_.Root() + "/sys/bus/pci/devices"});
    }
    // A tree of its own: the tests run in processes of their own at the same time.
    const SysfsTree tree_{"real-channel-" + std::to_string(getpid())};
};

constexpr char kNoClaims[] =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "d000-dfff : PCI Bus 0000:02\n"
    "  d000-d007 : 0000:02:00.0\n"
    "  d400-d403 : 0000:02:00.0\n";

TEST_F(Km7RealChannel, PortsThatAreNoIdeChannelEndWithStatus2BeforeAnyPort) {
    const std::string fw = GoodImage();
    struct Case {
        std::vector<std::string> args;
        const char* why;  // the middle of the reason
    };
    const Case cases[] = {
        {{"--channel", "0xcf8,0x3f6", fw}, "ports CF8-CFF and 3F6 are no IDE channel"},
        {{"--channel", "0x60,0x3f6", fw, "1"}, "ports 60-67 and 3F6 are no IDE channel"},
        {{"--channel", "0x3f8,0x376", fw}, "ports 3F8-3FF and 376 are no IDE channel"},
        {{"--channel", "0xe000,0xd402", fw, "1"}, "ports E000-E007 and D402 are no IDE"},
        {{"--channel", "0xd000,0xd400", fw}, "ports D000-D007 and D400 are no IDE channel"},
        {{"--channel", "0x1f0,0x1f6", fw},
         "the control port 1F6 lies inside the command "
         "block 1F0-1F7"},
        {{"--channel", "0x1e8", fw}, "CMD,CTL in hex"},
        {{"--channel", "0x1e8,", fw}, "CMD,CTL in hex"},
        {{"--channel", "1e8;3ee", fw}, "CMD,CTL in hex"},
        {{"--channel", "0x1e8,0x3ee,0", "--read", "old"}, "CMD,CTL in hex"},
        {{"--channel", "0xfff9,0x3ee", fw}, "runs past the last port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RealToolRun run = Run(c.args, kNoClaims);
        if (!run.started) {
            GTEST_SKIP() << "no system-call filter or no user namespace here";
        }
        EXPECT_EQ(run.signal, 0) << "km7 asked for port access";
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "") << "the screen was drawn";
        EXPECT_EQ(run.err.rfind("km7: --channel " + c.args[1] + ": ", 0), 0u) << run.err;
        EXPECT_PRED_FORMAT2(IsSubstring, c.why, run.err);
        EXPECT_PRED_FORMAT2(IsSubstring,
                            "; km7 --channels lists this PC's IDE channels and the --channel "
                            "text of each. Nothing was done.\n",
                            run.err);
    }
}

TEST_F(Km7RealChannel, APositionBeyondTheChannelsTwoEndsWithStatus2BeforeAnyPort) {
    const std::string fw = GoodImage();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--channel", "0x1e8,0x3ee", fw, "3"},
             {"--channel", "0xd000,0xd402", "--backup", "old", fw, "4", "b"},
             {"--channel", "0x168,0x36e", "--read", "old", "3"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RealToolRun run = Run(args, kNoClaims);
        if (!run.started) {
            GTEST_SKIP() << "no system-call filter or no user namespace here";
        }
        EXPECT_EQ(run.signal, 0) << "km7 asked for port access";
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_PRED_FORMAT2(IsSubstring,
                            ": a channel has two positions, 1 its master and 2 its slave; 3 "
                            "and 4 are the secondary channel's, without --channel. Nothing was "
                            "done.\n",
                            run.err);
    }
}

TEST_F(Km7RealChannel, ANativeChannelThatADriverClaimsEndsWith254AndIsNeverAskedFor) {
    const std::string fw = GoodImage();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--channel", "0xd000,0xd402", fw, "1", "b"}, {"--channel", "D000,D402", fw, "b"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RealToolRun run = Run(args, kNativeCardClaimed);
        if (!run.started) {
            GTEST_SKIP() << "no system-call filter or no user namespace here";
        }
        EXPECT_EQ(run.signal, 0) << "km7 asked for port access";
        EXPECT_EQ(run.status, 254);
        EXPECT_PRED_FORMAT2(IsSubstring, "fail to initial IDE port, check the IDE port!", run.out);
        EXPECT_PRED_FORMAT2(IsSubstring,
                            "km7: the IDE channel is in use: ports D000-D007 are claimed by "
                            "ata_generic (/proc/ioports).\n",
                            run.err);
        EXPECT_PRED_FORMAT2(IsSubstring, "/sys/bus/pci/drivers/ata_generic/unbind", run.err);
    }
    // Free, the channel is taken: the update goes on to ask for its ports.
    const RealToolRun free = Run({"--channel", "0xd000,0xd402", fw, "1", "b"}, kNoClaims);
    EXPECT_EQ(free.signal, SIGSYS) << "status " << free.status << ": " << free.err;
}

}  // namespace
}  // namespace km7::test
