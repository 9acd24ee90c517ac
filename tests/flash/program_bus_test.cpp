/*
 * Programs single units through the drive's ports and compares the port accesses, in order, with
 * lists written out beforehand. A test sets the chip state by hand, places bytes in the bank at
 * the cursor and arranges what data port 0x1F3 answers: scripted values first, then flashByte.
 * After fgSProgramFlash has run, the trace is checked, and with it the sum and the cursor where
 * they matter. In a trace line W8 and R8 are a byte written or read, with port and value, and D is
 * a delay.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "flash/chip_table.hpp"
#include "flash/program_unit.hpp"
#include "image/banks.hpp"
#include "platform/console.hpp"
#include "tests/flash/flash_bus_fixture.hpp"

namespace km7::test {
namespace {

class ProgramBus : public FlashBusTest {
protected:
    void ByteChip(BYTE row) {
        chip._bFlashId = row;
        chip._eWrtMd = WRT_JEDEC;
        chip._wWRITE_SEC_SIZE = 128;
    }
    long Count(const std::string& line) const {
        // The trace is kept in one local so that both iterators belong to the same list, even if
        // Trace() builds a new one per call.
        const Lines lines = Trace();
        return std::count(lines.begin(), lines.end(), line);
    }
};

TEST_F(ProgramBus, UnitOfErasedBytesSendsNothingToTheChip) {
    ByteChip(10);
    image_.cursor._wWIdx = 0x100;
    ASSERT_EQ(fgSProgramFlash(flash, chip, image_, 0x20100), 1);
    // The value sent to 0x1F1 is the address divided by 128 KB: 0x20100 / 0x20000 = 1. This
    // selection is made even when all bytes are then skipped.
    EXPECT_EQ(Trace(), (Lines{"W8 1F6 A0", "W8 1F1 01"}));
    EXPECT_EQ(chip._wSecSum, 0x7F80);
    EXPECT_EQ(image_.cursor._wWIdx, 0x180);
}

TEST_F(ProgramBus, ChipMakersWithTheirOwnProgramTurn) {
    struct Case {
        BYTE row;
        Lines afterAddress;  // from the address step to the final read-back
    };
    const Case cases[] = {
        // 0x37: one status read between the address and the data byte.
        {1,
         {"R8 1F7 70", "W8 1F3 12", "W8 1F2 E0", "W8 1F2 C2", "W8 1F2 85", "W8 1F2 88", "R8 1F3 12",
          "W8 1F2 85", "W8 1F2 88", "R8 1F3 12", "R8 1F3 12"}},
        // 0x01: two polls before the toggle wait.
        {35,
         {"W8 1F3 12", "W8 1F2 E0", "W8 1F2 C2", "W8 1F2 85", "W8 1F2 88", "R8 1F3 12", "W8 1F2 85",
          "W8 1F2 88", "R8 1F3 12", "W8 1F2 85", "W8 1F2 88", "R8 1F3 12", "R8 1F3 12"}},
        // Any other maker: the program step's poll, then the toggle wait.
        {2,
         {"W8 1F3 12", "W8 1F2 E0", "W8 1F2 C2", "W8 1F2 85", "W8 1F2 88", "R8 1F3 12", "W8 1F2 85",
          "W8 1F2 88", "R8 1F3 12", "R8 1F3 12"}},
    };
    bank0[0] = 0x12;
    flashByte = 0x12;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.row));
        // The bus is shared by the cases, so the trace of the one before has to go first.
        bus.Clear();
        ByteChip(c.row);
        image_.cursor._wWIdx = 0;
        ASSERT_EQ(fgSProgramFlash(flash, chip, image_, 0x10000), 1);
        // Address bit 16 travels as 0x80 in the writes to 0x1F2 and has to stay set through the
        // whole byte: 0xE0, 0xC2, 0x85 and 0x88 here are 0x60, 0x42, 0x05 and 0x08 in the test at
        // address 0.
        EXPECT_EQ(Trace(), (Lines{"W8 1F6 A0", "W8 1F1 00"} + CommandCycles(0xA0) +
                            Lines{"W8 1F2 95", "W8 1F5 00", "W8 1F4 00"} + c.afterAddress));
        EXPECT_EQ(chip._wSecSum, 0x12 + 127 * 0xFF);
        EXPECT_EQ(image_.cursor._wWIdx, 128);
    }
}

TEST_F(ProgramBus, ByteToggleWaitFollowsBit6) {
    ByteChip(2);
    bank0[0] = 0x12;
    flashByte = 0x12;
    // The program step's own poll takes the first 0x52 and is the value the wait starts from.
    // 52/12 and 12/52 differ in bit 6, 52/52 agrees, and the read-back then gets 0x12 from
    // flashByte.
    bus.Script(0x1F3, {0x52, 0x12, 0x52, 0x52});
    ASSERT_EQ(fgSProgramFlash(flash, chip, image_, 0), 1);
    const Lines programStep = {"W8 1F3 12", "W8 1F2 60", "W8 1F2 42",
                               "W8 1F2 05", "W8 1F2 08", "R8 1F3 52"};
    const Lines start = {"W8 1F6 A0", "W8 1F1 00"};
    EXPECT_EQ(Trace(), start + CommandCycles(0xA0) + AddressCycles(0) + programStep +
                           PollCycles(0, 0x12) + PollCycles(0, 0x52) + PollCycles(0, 0x52) +
                           Lines{"R8 1F3 12"});
}

TEST_F(ProgramBus, ByteThatReadsBackWrongIsProgrammedAgainInPlace) {
    ByteChip(2);
    bank0[5] = 0x34;
    image_.cursor._wWIdx = 5;
    flashByte = 0x34;
    // Two polls agree at 0x34, then the read-back returns 0x30 and forces a second attempt, which
    // runs on flashByte alone.
    bus.Script(0x1F3, {0x34, 0x34, 0x30});
    const Lines once = CommandCycles(0xA0) + AddressCycles(0x205) +
                       Lines{"W8 1F3 34", "W8 1F2 60", "W8 1F2 42"} + PollCycles(0, 0x34) +
                       PollCycles(0, 0x34);
    ASSERT_EQ(fgSProgramFlash(flash, chip, image_, 0x205), 1);
    // A repeat sends the command and the address again, but not the two selection writes.
    EXPECT_EQ(Trace(), (Lines{"W8 1F6 A0", "W8 1F1 00"} + once + Lines{"R8 1F3 30"} + once +
                        Lines{"R8 1F3 34"}));
    EXPECT_EQ(image_.cursor._wWIdx, 5 + 128);
}

TEST_F(ProgramBus, LastPageOfABlockIsWrittenAgainAtTheSameAddress) {
    std::vector<BYTE> bank1(0x8000, 0x5A);
    image_._ppbWBuf[1] = bank1.data();
    image_.cursor._bWBank = 1;
    image_.cursor._wWIdx = 0x7F80;
    chip._bFlashId = 33;
    chip._eWrtMd = WRT_ATMEL;
    chip._wWRITE_SEC_SIZE = 128;
    flashByte = 0x5A;
    // Settled at the first poll; the compare finds the first byte different once.
    bus.Script(0x1F3, {0x5A, 0x5A, 0x5A, 0x00});
    Lines load = Lines{"W8 1F6 A0", "W8 1F1 00"} + CommandCycles(0xA0);
    for (DWORD offset = 0; offset < 128; ++offset) {
        load = load + WriteCycles(0xFF80 + offset, 0x5A);
    }
    // The address is set once, for the page's last byte. Later polls only pulse 0x1F2 and read
    // again, and the closing read has no pulse before it.
    const Lines settle = AddressCycles(0xFFFF) + ReadyCycles() +
                         Lines{"W8 1F2 20", "W8 1F2 08", "R8 1F3 5A", "D 5",
                               "W8 1F2 20", "W8 1F2 08", "R8 1F3 5A", "R8 1F3 5A"};
    Lines compare;
    for (DWORD offset = 0; offset < 128; ++offset) {
        compare = compare + ReadCycles(0xFF80 + offset, 0x5A);
    }
    ASSERT_EQ(fgSProgramFlash(flash, chip, image_, 0xFF80), 1);
    // The second load has to begin at 0xFF80 and at bank index 0x7F80 again, although the first
    // went through to the end of the bank.
    EXPECT_EQ(Trace(), load + settle + ReadCycles(0xFF80, 0x00) + load + settle + compare);
    EXPECT_EQ(Screen().RowText(1).substr(0, 12), "www fail 1  ");
    EXPECT_EQ(image_.cursor._wWIdx, 0x8000);  // past the page, at the end of the bank
    EXPECT_EQ(chip._wSecSum, 128 * 0x5A);
}

TEST_F(ProgramBus, PageThatNeverSettlesIsWrittenElevenTimesSilently) {
    chip._bFlashId = 41;
    chip._eWrtMd = WRT_ATMEL;
    chip._wWRITE_SEC_SIZE = 128;
    BYTE toggling = 0x00;
    bus.SetResponder([&](WORD port, bool) -> WORD {
        if (port == 0x1F7) {
            return 0x70;
        }
        // Flipping bit 6 on each read keeps two successive reads from agreeing. Port 0x1F7 is
        // answered above without a flip, so status reads do not disturb the alternation.
        toggling ^= 0x40;
        return toggling;
    });
    image_.cursor._wWIdx = 0x1000;
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0x1000), 0);
    EXPECT_EQ(image_.cursor._wWIdx, 0x1000);  // a failed unit leaves the cursor at its start
    EXPECT_EQ(Count("D 5"), 11);
    // Each attempt makes a first read and then 1000 polls before it gives up, 11 * 1001 = 11011
    // pulses in all.
    EXPECT_EQ(Count("W8 1F2 20"), 11 * (1 + 1000));
    EXPECT_EQ(Screen().RowText(1), std::string(80, ' '));
}

TEST_F(ProgramBus, UnitThatCannotBeProgrammedIsRefusedUntouched) {
    chip._eWrtMd = WRT_ATMEL;
    chip._wWRITE_SEC_SIZE = 0;  // no chip identified
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0), 0);
    chip._wWRITE_SEC_SIZE = 128;
    // 0x7F81 + 128 = 0x8001, one byte over the 0x8000 of a bank; 0x7F80 is the last start that
    // fits.
    image_.cursor._wWIdx = 0x7F81;  // would run past the bank
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0), 0);
    image_.cursor._wWIdx = 0;
    chip._eWrtMd = static_cast<eWriteMethod>(2);
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0), 0);
    // One empty trace covers all three calls: each is refused before even the selection writes.
    EXPECT_TRUE(Trace().empty());
}

}  // namespace
}  // namespace km7::test
