/*
 * Checks single-byte flash reads and writes, the high address bits and the verify loop by
 * comparing the exact order of port cycles. An access sends a control code and the two low address
 * bytes, waits for status 0x70, and only then moves data through register 3 of the channel. Verify
 * repeats the read for each byte and compares it with the loaded image bank, starting at the
 * cursor's index.
 */
#include <gtest/gtest.h>

#include "flash/flash_access.hpp"
#include "image/banks.hpp"
#include "tests/flash/flash_bus_fixture.hpp"
#include "tests/support/legacy_position.hpp"

namespace km7::test {
namespace {

using ByteAccess = FlashBusTest;

// A16 is bit 7 of each control code: the codes 15, 20 and 08 of an address below 0x10000 become
// 95, A0 and 88 here.
TEST_F(ByteAccess, ReadAtTopOfFirst128KbCarriesA16InEveryCode) {
    bus.Script(0x1F3, {0x5A});
    BYTE bRWData = 0;
    ASSERT_EQ(fgFlashBRead(link._position, 0x1FFFF, &bRWData), 1);
    EXPECT_EQ(bRWData, 0x5A);
    EXPECT_EQ(Trace(), (Lines{"W8 1F2 95", "W8 1F5 FF", "W8 1F4 FF", "R8 1F7 70", "W8 1F2 A0",
                              "W8 1F2 88", "R8 1F3 5A"}));
}

// The data byte goes out after the ready status and before the three closing codes, which are 60,
// 42 and 01 with A16 added.
TEST_F(ByteAccess, WriteAtTopOfFirst128KbCarriesA16InEveryCode) {
    ASSERT_EQ(fgFlashBWrite(link._position, 0x1FFFF, 0x3C), 1);
    EXPECT_EQ(Trace(), (Lines{"W8 1F2 95", "W8 1F5 FF", "W8 1F4 FF", "R8 1F7 70", "W8 1F3 3C",
                              "W8 1F2 E0", "W8 1F2 C2", "W8 1F2 81"}));
}

// A16 is 0 for 0x5555, so no code has bit 7 set. The exact comparison also proves that 1F1 and 1F6
// are not written.
TEST_F(ByteAccess, WriteToUnlockAddressLeavesFeaturesAndDriveSelectAlone) {
    ASSERT_EQ(fgFlashBWrite(link._position, 0x5555, 0xAA), 1);
    EXPECT_EQ(Trace(), (Lines{"W8 1F2 15", "W8 1F5 55", "W8 1F4 55", "R8 1F7 70", "W8 1F3 AA",
                              "W8 1F2 60", "W8 1F2 42", "W8 1F2 01"}));
}

TEST_F(ByteAccess, AccessesGoToTheSecondaryChannel) {
    link._position = LegacyPosition(0x170, 0xA0);
    // Only the status port answers 0x70, which ends the wait; any other port gives the data value.
    bus.SetResponder([](WORD port, bool) -> WORD { return port == 0x177 ? 0x70 : 0x42; });
    BYTE bRWData = 0;
    ASSERT_EQ(fgFlashBRead(link._position, 0x0102, &bRWData), 1);
    EXPECT_EQ(bRWData, 0x42);
    EXPECT_EQ(Trace(), (Lines{"W8 172 15", "W8 175 01", "W8 174 02", "R8 177 70", "W8 172 20",
                              "W8 172 08", "R8 173 42"}));
}

// A19-A17 are the address shifted right by 17: 0xE0000 gives 7 and 0x3FFFF gives 1, with the lower
// bits dropped.
TEST_F(ByteAccess, HighAddressBitsGoToFeaturesOnly) {
    SetHighAddress(link._position.channel, 0xE0000);
    SetHighAddress(link._position.channel, 0x3FFFF);
    EXPECT_EQ(Trace(), (Lines{"W8 1F1 07", "W8 1F1 01"}));
}

// Flash address and image index are independent: flash 0x1FFFE is compared with bank offset 0x100.
TEST_F(ByteAccess, VerifyReadsTheWholeRangeAndKeepsTheIndex) {
    bank0[0x100] = 0xA1;
    bank0[0x101] = 0xA2;
    image_.cursor._wWIdx = 0x100;
    bus.Script(0x1F3, {0xA1, 0xA2});
    ASSERT_EQ(fgVerifyFlash(flash, image_, 0x1FFFE, 2), 1);
    EXPECT_EQ(image_.cursor._wWIdx, 0x100);
    EXPECT_EQ(Trace(), (Lines{"W8 1F2 95", "W8 1F5 FF", "W8 1F4 FE", "R8 1F7 70", "W8 1F2 A0",
                              "W8 1F2 88", "R8 1F3 A1", "W8 1F2 95", "W8 1F5 FF", "W8 1F4 FF",
                              "R8 1F7 70", "W8 1F2 A0", "W8 1F2 88", "R8 1F3 A2"}));
}

// The second byte reads 07 against 02, so the third scripted value is never fetched. The index is
// kept on failure as well.
TEST_F(ByteAccess, VerifyStopsAtTheFirstDifference) {
    bank0[0x10] = 0x01;
    bank0[0x11] = 0x02;
    bank0[0x12] = 0x03;
    image_.cursor._wWIdx = 0x10;
    bus.Script(0x1F3, {0x01, 0x07, 0x03});
    EXPECT_EQ(fgVerifyFlash(flash, image_, 0x4000, 3), 0);
    EXPECT_EQ(image_.cursor._wWIdx, 0x10);
    EXPECT_EQ(Trace(), ReadCycles(0x4000, 0x01) + ReadCycles(0x4001, 0x07));
}

// A range past the bank's end, a zero length and a bank that is not loaded are each refused before
// the first port cycle.
TEST_F(ByteAccess, VerifyRefusesARangeOutsideTheBank) {
    image_.cursor._wWIdx = 0x7FFF;
    EXPECT_EQ(fgVerifyFlash(flash, image_, 0, 2), 0);
    image_.cursor._wWIdx = 0;
    EXPECT_EQ(fgVerifyFlash(flash, image_, 0, 0), 0);
    image_.cursor._bWBank = 1;  // not loaded
    EXPECT_EQ(fgVerifyFlash(flash, image_, 0, 1), 0);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(ByteAccess, ADriveThatNeverGetsReadyFailsTheAccessBeforeItsDataStep) {
    bus.SetResponder([this](WORD port, bool) -> WORD {
        // Moves the virtual clock on with each answer; without this the wait for 0x70 would not
        // reach its time limit.
        clock.Advance(1000);
        return port == 0x1F7 ? 0x50 : 0xFF;
    });
    BYTE bRWData = 0;
    EXPECT_EQ(fgFlashBWrite(link._position, 0x10, 0x12), 0);
    EXPECT_EQ(fgFlashBRead(link._position, 0x10, &bRWData), 0);
    EXPECT_EQ(fgVerifyFlash(flash, image_, 0x10, 1), 0);
    for (const std::string& line : Trace()) {
        EXPECT_NE(line.substr(0, 6), "W8 1F3");
        EXPECT_NE(line.substr(0, 6), "R8 1F3");
    }
}

}  // namespace
}  // namespace km7::test
