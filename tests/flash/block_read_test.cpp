// The block read that saves the chip: A19-A17 once at its start, then one single-byte read per
// byte, each with its address step, wait and read step.
#include <gtest/gtest.h>

#include <array>

#include "flash/flash_read.hpp"
#include "platform/clock.hpp"
#include "tests/flash/flash_bus_fixture.hpp"

namespace km7::test {
namespace {

using BlockRead = FlashBusTest;

TEST_F(BlockRead, SetsTheHighAddressOnceThenReadsEveryByte) {
    bus.Script(0x1F3, {0x11, 0x22, 0x33});
    std::array<BYTE, 3> data{};
    ASSERT_EQ(fgFlashRead(link._position, 0xDFFFD, data.data(), 3), 1);
    EXPECT_EQ(data, (std::array<BYTE, 3>{0x11, 0x22, 0x33}));
    // 0xDFFFD: A19-A17 = 6 to the features register; A16 = 1 in every code.
    EXPECT_EQ(Trace(), Lines{"W8 1F1 06"} + ReadCycles(0x1FFFD, 0x11) + ReadCycles(0x1FFFE, 0x22) +
                           ReadCycles(0x1FFFF, 0x33));
}

TEST_F(BlockRead, StopsAtAReadThatFails) {
    bus.SetResponder([this](WORD port, bool) -> WORD {
        clock.Advance(1000);
        return port == 0x1F7 ? 0x80 : 0x5A;
    });
    std::array<BYTE, 2> data{0, 0};
    EXPECT_EQ(fgFlashRead(link._position, 0x100, data.data(), 2), 0);
    EXPECT_EQ(data, (std::array<BYTE, 2>{0, 0}));
    for (const std::string& line : Trace()) {
        EXPECT_NE(line.substr(0, 6), "R8 1F3") << "a data read after a failed wait";
    }
}

}  // namespace
}  // namespace km7::test
