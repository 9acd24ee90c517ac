// --channel CMD,CTL in front of the described forms: the channel the run takes, checked against
// the ISA channels and the native channels of the PC's PCI IDE controllers (a prepared tree
// with one native card, through the program's seam), its positions 1 and 2, the DRIVE on PORT
// cell's name and the rerun command that names it; reading the line draws and sends nothing.
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "commands/run_state.hpp"
#include "platform/ide_controllers.hpp"
#include "tests/support/prepared_pcs.hpp"
#include "tests/support/sysfs_tree.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/command_line.hpp"
#include "ui/rerun_command.hpp"

namespace km7::test {
namespace {

struct ChannelLine {
    std::vector<std::string> args;
    eRequest kind;
    WORD wCmd;  // the channel's ports, checked when accepted
    WORD wCtl;
    BYTE fgForced;      // 1: position 1 or 2 was given
    BYTE bSelect;       // where the run starts: the forced position, else the master
    const char* row9;   // columns 26-43 of row 9
    const char* hint;   // how the position was read
    const char* rerun;  // the command a hint gives for this run
};

void PrintTo(const ChannelLine& c, std::ostream* os) {
    *os << "km7";
    for (const std::string& arg : c.args) {
        *os << " " << arg;
    }
}

constexpr char kBlank[] = "                  ";

const ChannelLine kLines[] = {
    {{"--channel", "0x1e8,0x3ee", "fw", "1"},
     REQ_WRITE,
     0x1E8,
     0x3EE,
     1,
     0xA0,
     "TERTIARY MASTER   ",
     "",
     "km7 --channel 0x1E8,0x3EE FW 1"},
    {{"--channel", "168,36E", "--backup", "old", "fw", "2", "b"},
     REQ_WRITE,
     0x168,
     0x36E,
     1,
     0xB0,
     "QUATERNARY SLAVE  ",
     "",
     "km7 --channel 0x168,0x36E --backup OLD FW 2 B"},
    {{"--channel", "0XD000,0XD402", "--read", "old", "2"},
     REQ_READ,
     0xD000,
     0xD402,
     1,
     0xB0,
     "NATIVE D000 SLAVE ",
     "",
     "km7 --channel 0xD000,0xD402 --read OLD 2"},
    {{"--channel", "0xd800,0xdc02", "fw", "1"},
     REQ_WRITE,
     0xD800,
     0xDC02,
     1,
     0xA0,
     "NATIVE D800 MASTER",
     "",
     "km7 --channel 0xD800,0xDC02 FW 1"},
    {{"--channel", "0xd000,0xd402", "fw", "b"},
     REQ_WRITE,
     0xD000,
     0xD402,
     0,
     0xA0,
     kBlank,
     "",
     "km7 --channel 0xD000,0xD402 FW B"},
    {{"--channel", "0x1f0,0x3f6", "fw", "2"},
     REQ_WRITE,
     0x1F0,
     0x3F6,
     1,
     0xB0,
     "PRIMARY SLAVE     ",
     "",
     "km7 --channel 0x1F0,0x3F6 FW 2"},
    // Not 1 or 2: the channel's two positions are searched, and the hint says so.
    {{"--channel", "0x1e8,0x3ee", "fw", "5"},
     REQ_WRITE,
     0x1E8,
     0x3EE,
     0,
     0xA0,
     kBlank,
     "5 is not 1 or 2: both positions of the channel are searched",
     "km7 --channel 0x1E8,0x3EE FW"},
    {{"--channel", "0x1e8,0x3ee", "fw", "01"},
     REQ_WRITE,
     0x1E8,
     0x3EE,
     1,
     0xA0,
     "TERTIARY MASTER   ",
     "01 is read as 1",
     "km7 --channel 0x1E8,0x3EE FW 1"},
    {{"--channel"}, REQ_USAGE, 0, 0, 0, 0, kBlank, "", ""},
    {{"--channel", "0x1e8,0x3ee"}, REQ_USAGE, 0, 0, 0, 0, kBlank, "", ""},
    {{"--channel", "/?", "fw"}, REQ_USAGE, 0, 0, 0, 0, kBlank, "", ""},
    {{"--channel", "0x1e8,0x3ee", "/?"}, REQ_USAGE, 0, 0, 0, 0, kBlank, "", ""},
    // Refused, each for its own reason: ports of no IDE channel here (the card's bus-master
    // block, the control block's base, the PCI configuration ports), a control port inside
    // the command block, malformed text, a third position, a second --channel.
    {{"--channel", "0xe000,0xd402", "fw"}, REQ_REFUSED, 0, 0, 0, 0, kBlank, "", ""},
    {{"--channel", "0xd000,0xd400", "fw"}, REQ_REFUSED, 0, 0, 0, 0, kBlank, "", ""},
    {{"--channel", "0xcf8,0x3f6", "fw"}, REQ_REFUSED, 0, 0, 0, 0, kBlank, "", ""},
    {{"--channel", "0x1e8,0x1ec", "fw"}, REQ_REFUSED, 0, 0, 0, 0, kBlank, "", ""},
    {{"--channel", "0x1e8 0x3ee", "fw"}, REQ_REFUSED, 0, 0, 0, 0, kBlank, "", ""},
    {{"--channel", "0x1e8,0x3ee", "fw", "3"}, REQ_REFUSED, 0, 0, 0, 0, kBlank, "", ""},
    {{"--channel", "0x1e8,0x3ee", "--read", "old", "4"}, REQ_REFUSED, 0, 0, 0, 0, kBlank, "", ""},
    {{"--channel", "0x1e8,0x3ee", "--channel", "0x168,0x36e", "fw"},
     REQ_REFUSED,
     0,
     0,
     0,
     0,
     kBlank,
     "",
     ""},
};

class ChannelLineTest : public UiTest, public ::testing::WithParamInterface<ChannelLine> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        tree_.Add(kNativeCard);
        InstallIdeControllerSource([root = tree_.Root()] { return ListPciIdeControllers(root); });
    }
    void TearDown() override {
        InstallIdeControllerSource({});
        UiTest::TearDown();
    }
    // A tree of its own: the cases run in processes of their own at the same time.
    const SysfsTree tree_{"channel-line-" + std::to_string(getpid())};
};

TEST_P(ChannelLineTest, TakesOnlyAnIdeChannelAndItsTwoPositions) {
    const ChannelLine& c = GetParam();
    const CommandRequest request = Parse(c.args);
    EXPECT_TRUE(bus_.Events().empty()) << "a port was touched while the line was read";
    ASSERT_EQ(request.eKind, c.kind) << request.refusal;
    if (c.kind == REQ_REFUSED) {
        EXPECT_EQ(request.refusal.rfind("--channel ", 0), 0u) << request.refusal;
        return;
    }
    if (c.kind == REQ_USAGE) {
        EXPECT_FALSE(request.channel.has_value());
        return;
    }
    ASSERT_TRUE(request.channel.has_value());
    EXPECT_EQ(request.channel->ports, (ChannelPorts{c.wCmd, c.wCtl}));
    EXPECT_EQ(request.positionHint, c.hint);

    EXPECT_EQ(ForcedPosition(request).has_value(), c.fgForced == 1);
    ShowForcedPosition(request);
    EXPECT_EQ(Text(26, 9, 18), c.row9);
    const RunState run(request);
    EXPECT_EQ(run.link._position.channel.ports, (ChannelPorts{c.wCmd, c.wCtl}));
    EXPECT_EQ(run.link._position._bMSSel, c.bSelect);
    ASSERT_TRUE(run.link._channel.has_value());
    EXPECT_EQ(run.link._channel->ports, (ChannelPorts{c.wCmd, c.wCtl}));
    EXPECT_EQ(RerunCommand(ThisRun(request)), c.rerun);
}

INSTANTIATE_TEST_SUITE_P(Forms, ChannelLineTest, ::testing::ValuesIn(kLines));

// Without the card in the PC's view, its native channel is no IDE channel that km7 knows.
TEST_F(UiTest, ANativeChannelNeedsItsControllerInThePcsView) {
    InstallIdeControllerSource([] { return std::vector<PciIdeController>{}; });
    const CommandRequest request = Parse({"--channel", "0xd000,0xd402", "fw", "1"});
    InstallIdeControllerSource({});
    ASSERT_EQ(request.eKind, REQ_REFUSED);
    EXPECT_EQ(request.refusal,
              "--channel 0xd000,0xd402: ports D000-D007 and D402 are no IDE channel that km7 "
              "knows on this PC: neither an ISA channel nor a native channel of a PCI IDE "
              "controller, so not one port of another device is touched; km7 --channels lists "
              "this PC's IDE channels and the --channel text of each");
}

}  // namespace
}  // namespace km7::test
