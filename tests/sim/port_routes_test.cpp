// Where a port leads on the simulated PC, for the channel maps a run can be given.
#include "sim/port_routes.hpp"

#include <gtest/gtest.h>

namespace km7::sim::test {
namespace {

// One lookup: the channel map to build from, the port to look up, and the channel and register it
// must lead to.
struct RouteCase {
    const char* what;
    ChannelMap map;
    WORD port;
    int channel;  // -1: on neither channel
    int reg;
};

// A port on no channel gives channel -1 and a register one below kData. Where ports overlap, the
// command block wins over a control port and the first channel over the second. With a block at
// 0xFFFC, port 0xFFFF is offset 3, the sector number; offset 4 would be 0x10000, which must not
// turn into port 0.
const RouteCase kCases[] = {
    {"primary data register", ChannelMap{}, 0x1F0, 0, kData},
    {"primary status", ChannelMap{}, 0x1F7, 0, kCommand},
    {"primary control port", ChannelMap{}, 0x3F6, 0, kAltStatus},
    {"secondary sector count", ChannelMap{}, 0x172, 1, kSectorCount},
    {"secondary control port", ChannelMap{}, 0x376, 1, kAltStatus},
    {"past the primary command block", ChannelMap{}, 0x1F8, -1, kData - 1},
    {"beside the primary control port", ChannelMap{}, 0x3F7, -1, kData - 1},
    {"the tertiary channel is not on the map", ChannelMap{}, 0x1E8, -1, kData - 1},
    {"one channel at the secondary's ports is the first", OneChannelAt(kIsaChannels[1]), 0x177, 0,
     kCommand},
    {"and the primary's ports lead nowhere", OneChannelAt(kIsaChannels[1]), 0x1F0, -1, kData - 1},
    {"a command block running off the top of the port space", OneChannelAt({0xFFFC, 0xFFF0}),
     0xFFFF, 0, kSectorNumber},
    {"and nothing of it wraps round to port 0", OneChannelAt({0xFFFC, 0xFFF0}), 0x0000, -1,
     kData - 1},
    {"a control port inside the command block: the block holds it", OneChannelAt({0x0100, 0x0102}),
     0x0102, 0, kSectorCount},
    {"two channels on one port: the first holds it",
     ChannelMap{{ChannelPorts{0x1F0, 0x3F6}, ChannelPorts{0x1F0, 0x376}}, 2}, 0x1F3, 0,
     kSectorNumber},
    {"the second channel keeps its own control port",
     ChannelMap{{ChannelPorts{0x1F0, 0x3F6}, ChannelPorts{0x1F0, 0x376}}, 2}, 0x376, 1, kAltStatus},
};

TEST(PortRoutes, EachPortLeadsToItsChannelAndRegister) {
    for (const RouteCase& c : kCases) {
        // The table is built afresh from each case's map, so no route of an earlier map can
        // remain.
        const PortRoutes routes(c.map);
        const PortTarget target = routes[c.port];
        EXPECT_EQ(target.channel, c.channel) << c.what;
        EXPECT_EQ(target.reg, c.reg) << c.what;
    }
}

}  // namespace
}  // namespace km7::sim::test
