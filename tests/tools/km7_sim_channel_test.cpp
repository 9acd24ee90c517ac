// km7-sim --channel: the simulated channel at the ports of an ISA third or fourth channel, or
// of a native channel that the simulated PC's PCI IDE controller lists. An update forced at
// the master, a search that finds the drive at the slave, a save and the saved firmware
// written back each run there: every cycle reaches the channel's task file or its control
// port, the chip ends as the image or the save holds the chip.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/types.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

struct ChannelCase {
    const char* pcOption;  // as given to --channel
    WORD wCmd;
    WORD wCtl;
    const char* pcMaster;  // what the DRIVE on PORT cell shows, blank-padded to the cell's end
    const char* pcSlave;
};

void PrintTo(const ChannelCase& channel, std::ostream* out) { *out << channel.pcOption; }

const ChannelCase kChannels[] = {
    {"0x1e8,0x3ee", 0x1E8, 0x3EE, "TERTIARY MASTER   ", "TERTIARY SLAVE    "},
    {"168,36E", 0x168, 0x36E, "QUATERNARY MASTER ", "QUATERNARY SLAVE  "},
    {"0xD000,0xD402", 0xD000, 0xD402, "NATIVE D000 MASTER", "NATIVE D000 SLAVE "},
};

// A 128 KB chip of 4 KB sectors keeps each run short; two windows fill it.
const std::vector<std::string> kSmallChip = {"--chip", "36"};
constexpr int kWindows = 2;

// What a run's trace shows of its ports: cycles at none but the channel's, and how many at
// its control port (each wait on the drive reads the alternate status there).
struct TracedPorts {
    long lOutside = 0;
    long lControl = 0;
    long lTaskFile = 0;
    std::string firstOutside;
};

TracedPorts PortsOf(const std::string& tracePath, const ChannelCase& channel) {
    TracedPorts ports;
    std::FILE* file = std::fopen(tracePath.c_str(), "r");
    if (file == nullptr) {
        ports.firstOutside = "no trace";
        ++ports.lOutside;
        return ports;
    }
    char kind[8];
    unsigned port = 0;
    char line[64];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (line[0] != 'R' && line[0] != 'W') {
            continue;  // a delay or a key
        }
        if (std::sscanf(line, "%7s %x", kind, &port) != 2) {
            ++ports.lOutside;
            ports.firstOutside = line;
        } else if (port == channel.wCtl) {
            ++ports.lControl;
        } else if (port >= channel.wCmd && port <= channel.wCmd + 7u) {
            ++ports.lTaskFile;
        } else if (ports.lOutside++ == 0) {
            ports.firstOutside = line;
        }
    }
    std::fclose(file);
    return ports;
}

// Row 9 of the screen dump (UTF-8).
std::string PositionRow(const std::string& screenPath) {
    const std::vector<std::string> lines = SplitLines(ReadFileBytes(screenPath));
    return lines.size() > 8 ? lines[8] : "";
}

// The name from column 26 to the cell's end, column 43, between the blank at 25 and the line.
std::string InCell(const char* pcName) { return std::string("\u2502 ") + pcName + "\u2502"; }

std::string FileBytes(const std::vector<BYTE>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Whole files are compared as one, so that a failure does not print half a megabyte.
bool fgFileHolds(const std::string& path, const std::vector<BYTE>& bytes) {
    return ReadFileBytes(path) == FileBytes(bytes);
}

class Km7SimChannel : public ::testing::TestWithParam<ChannelCase> {
protected:
    // km7-sim on the chip `flashIn` with --channel, the trace and the screen, and `args`
    // after it; the chip at the end in `flashOut_`.
    ToolRun Run(const std::string& flashIn, const std::vector<std::string>& simArgs,
                const std::vector<std::string>& programArgs) {
        std::vector<std::string> args = kSmallChip;
        args.insert(args.end(), {"--flash-in", flashIn, "--flash-out", flashOut_, "--trace", trace_,
                                 "--screen", screen_});
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        args.insert(args.end(), {"--channel", GetParam().pcOption});
        args.insert(args.end(), programArgs.begin(), programArgs.end());
        std::remove(flashOut_.c_str());
        return RunTool("km7-sim", args);
    }
    void ExpectOnlyTheChannelsPorts() {
        const TracedPorts ports = PortsOf(trace_, GetParam());
        EXPECT_EQ(ports.lOutside, 0) << ports.firstOutside;
        EXPECT_GT(ports.lControl, 0);
        EXPECT_GT(ports.lTaskFile, 1000);
    }

    // The save's name is upper-cased as the image's is: short names in a folder of its own.
    const FreshDirectory folder_{"channel"};
    const std::string trace_ = "trace.txt";
    const std::string screen_ = "screen.txt";
    const std::string flashOut_ = "flash-out.bin";
};

TEST_P(Km7SimChannel, AForcedUpdateWithASaveAndTheRestoreOfTheSave) {
    const ChannelCase& channel = GetParam();
    // The old firmware is an image of the drive too, so that the save can be written back.
    TestImage old(kWindows, 3);
    old.PlaceIdentity(0x200, Identity{});
    const std::string oldChip = "old.bin";
    WriteFileBytes(oldChip, FileBytes(old.Bytes()));
    TestImage image(kWindows, 7);
    image.PlaceIdentity(0x300, Identity{});
    image.WriteBinary("FW.KBN");
    const std::string base = "fw";
    const std::string save = "SAVED";

    const ToolRun update = Run(oldChip, {}, {"--backup", save, base, "1", "b"});
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_NE(PositionRow(screen_).find(InCell(channel.pcMaster)), std::string::npos)
        << PositionRow(screen_);
    ExpectOnlyTheChannelsPorts();
    EXPECT_TRUE(fgFileHolds(flashOut_, image.Bytes()));
    EXPECT_TRUE(fgFileHolds(save + ".KBN", old.Bytes()));
    // The restore the hint gives names the channel, in the form km7 --channels writes.
    char rerun[48];
    std::snprintf(rerun, sizeof rerun, "km7 --channel 0x%X,0x%X SAVED B", channel.wCmd,
                  channel.wCtl);
    EXPECT_NE(update.err.find(rerun), std::string::npos) << update.err;

    const std::string updated = "updated.bin";
    WriteFileBytes(updated, ReadFileBytes(flashOut_));
    const ToolRun restore = Run(updated, {}, {save, "1", "b"});
    ASSERT_EQ(restore.status, 0) << restore.err;
    ExpectOnlyTheChannelsPorts();
    EXPECT_TRUE(fgFileHolds(flashOut_, old.Bytes()));
}

TEST_P(Km7SimChannel, ASearchFindsTheDriveAtTheSlaveAndASaveReadsIt) {
    const ChannelCase& channel = GetParam();
    TestImage old(kWindows, 5);
    const std::string oldChip = "old.bin";
    WriteFileBytes(oldChip, FileBytes(old.Bytes()));
    TestImage image(kWindows, 11);
    image.PlaceIdentity(0x300, Identity{});
    image.WriteBinary("FW.KBN");
    const std::string base = "fw";

    const ToolRun search = Run(oldChip, {"--drive", "2"}, {base, "b"});
    ASSERT_EQ(search.status, 0) << search.err;
    EXPECT_NE(PositionRow(screen_).find(InCell(channel.pcSlave)), std::string::npos)
        << PositionRow(screen_);
    ExpectOnlyTheChannelsPorts();
    EXPECT_TRUE(fgFileHolds(flashOut_, image.Bytes()));

    const std::string save = "READ";
    const ToolRun read = Run(oldChip, {"--drive", "2"}, {"--read", save});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_NE(PositionRow(screen_).find(InCell(channel.pcSlave)), std::string::npos)
        << PositionRow(screen_);
    ExpectOnlyTheChannelsPorts();
    EXPECT_TRUE(fgFileHolds(save + ".KBN", old.Bytes()));
    EXPECT_TRUE(fgFileHolds(flashOut_, old.Bytes()));
}

// A drive beyond the one channel's two positions, and ports the simulated PC has no IDE
// channel at: status 2 before anything runs, the program's own reason for the ports.
TEST(Km7SimChannelRefusals, EndWithTwoBeforeAnythingRuns) {
    const ToolRun third = RunTool("km7-sim", {"--drive", "3", "--channel", "0x1e8,0x3ee", "fw"});
    EXPECT_EQ(third.status, 2);
    EXPECT_EQ(third.err,
              "km7-sim: --drive: position 3 is on no channel: the one channel has 1 (master) and "
              "2 (slave)\n");
    // A CTL that is no control register of a BAR, another device's ports, a CTL inside the
    // command block: the simulated PC has no IDE channel there.
    for (const char* ports : {"0x3000,0x3404", "0x2f8,0x3f6", "0x1e8,0x1ee"}) {
        SCOPED_TRACE(ports);
        const ToolRun run = RunTool("km7-sim", {"--channel", ports, "fw", "1"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(std::string("km7-sim: --channel ") + ports + ": ", 0), 0u)
            << run.err;
        EXPECT_NE(run.err.find("km7 --channels"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("E-IDE/ATAPI"), std::string::npos) << "the program ran";
    }
}

// The journal keeps the channel of the update's position: after a power cut on the tertiary
// channel, the next run's hint gives the update again on that channel.
TEST(Km7SimChannelJournal, AnUpdateCutShortIsRetakenOnItsChannel) {
    const FreshDirectory folder("channel-journal");
    TestImage image(kWindows, 7);
    image.PlaceIdentity(0x300, Identity{});
    image.WriteBinary("FW.KBN");
    std::vector<std::string> cut = kSmallChip;
    cut.insert(cut.end(), {"--flash-out", "cut.bin", "--fault", "power-cut=200000", "--channel",
                           "0x1e8,0x3ee", "fw", "1", "b"});
    ASSERT_EQ(RunTool("km7-sim", cut).status, 4);
    std::vector<std::string> next = kSmallChip;
    next.insert(next.end(), {"--flash-in", "cut.bin", "--drive", "3", "fw", "b"});
    const ToolRun run = RunTool("km7-sim", next);
    EXPECT_NE(run.err.find("run the update again with the same image and position, km7 "
                           "--channel 0x1E8,0x3EE FW 1 B."),
              std::string::npos)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(IsaAndNative, Km7SimChannel, ::testing::ValuesIn(kChannels),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace km7::test
