/*
 * Checks how one 64 KB window is erased: which sectors are hit, with which code, how often a
 * failed erase is repeated, and when nothing is sent. The row is set by hand without
 * identification, and the recorded writes are compared or counted. With the default flash byte
 * 0xFF an erase completes at once, because the toggle bit is steady and bit 7 is set; the failure
 * tests change that byte.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "flash/chip_table.hpp"
#include "flash/erase.hpp"
#include "tests/flash/flash_bus_fixture.hpp"
#include "tests/flash/typed_chip_table.hpp"

namespace km7::test {
namespace {

class EraseBus : public FlashBusTest {
protected:
    void Chip(BYTE row) {
        chip._bFlashId = row;
        chip._eWrtMd = kTypedChips[row].byteProgram ? WRT_JEDEC : WRT_ATMEL;
    }
    // How often the data byte `code` went to the chip.
    long Sent(BYTE code) const {
        const Lines lines = Trace();
        // Matching on offset 3, the data port, keeps equal values written to the address or strobe
        // registers out of the count.
        return std::count(lines.begin(), lines.end(), Out(3, code));
    }
    // One sector erase that completes at once: set-up, confirm, toggle wait, completion read.
    static Lines SectorErase(DWORD dAddr, BYTE code) {
        // The second unlock pair is followed by the code at the sector's own address, not at
        // 0x5555. Of the three reads at 0 the first is discarded and the other two agree.
        return CommandCycles(0x80) + WriteCycles(0x5555, 0xAA) + WriteCycles(0x2AAA, 0x55) +
               WriteCycles(dAddr, code) + ReadCycles(0, 0xFF) + ReadCycles(0, 0xFF) +
               ReadCycles(0, 0xFF) + ReadCycles(dAddr, 0xFF);
    }
};

TEST_F(EraseBus, Row2AtFourthWindowErasesFour16KbSectorsWithA16Set) {
    Chip(2);
    ASSERT_EQ(fgEraseFlash(flash, chip, 0x30000), 1);
    // Bit 17 of the address goes once into 1F1 before the first sector, while bit 16 travels in
    // each cycle.
    EXPECT_EQ(Trace(), (Lines{"W8 1F6 A0", "W8 1F1 01"} + SectorErase(0x30000, 0x30) +
                        SectorErase(0x34000, 0x30) + SectorErase(0x38000, 0x30) +
                        SectorErase(0x3C000, 0x30)));
}

TEST_F(EraseBus, Row0ErasesWithItsOwnCode) {
    Chip(0);
    ASSERT_EQ(fgEraseFlash(flash, chip, 0x20000), 1);
    EXPECT_EQ(Trace(), (Lines{"W8 1F6 A0", "W8 1F1 01"} + SectorErase(0x20000, 0x50)));
}

TEST_F(EraseBus, PageWriteChipsAreNeverErased) {
    for (BYTE row : {13, 33, 41, 49, 54, 55, 59, 60, 62, 65, 66}) {
        SCOPED_TRACE(row);
        Chip(row);
        EXPECT_EQ(fgEraseFlash(flash, chip, 0), 1);
        EXPECT_TRUE(Trace().empty());
    }
}

TEST_F(EraseBus, ChipEraseForOneWindowChipsAndThreeNamedRows) {
    for (const TypedChip& typed : kTypedChips) {
        if (!typed.byteProgram) {
            continue;
        }
        SCOPED_TRACE(typed.row);
        bus.Clear();
        Chip(typed.row);
        ASSERT_EQ(fgEraseFlash(flash, chip, 0), 1);
        const bool whole =
            typed.sizeKb == 64 || typed.row == 32 || typed.row == 42 || typed.row == 43;
        if (whole) {
            EXPECT_EQ(Trace(), CommandCycles(0x80) + CommandCycles(0x10) + ReadCycles(0, 0xFF) +
                                   ReadCycles(0, 0xFF) + ReadCycles(0, 0xFF) + ReadCycles(0, 0xFF));
        } else {
            // A 4 KB sector size gives 16 erases. A 128 KB one divides to 0, yet window 0 starts
            // such a sector, so the count is raised to 1.
            const long sectors = std::max<long>(1, 64 * KB / typed.unitBytes);
            const bool own = typed.row == 0 || typed.row == 56;
            EXPECT_EQ(Sent(own ? 0x50 : 0x30), sectors);
            EXPECT_EQ(Sent(0x10), 0);
        }
    }
}

TEST_F(EraseBus, BigSectorIsErasedOnlyForItsFirstWindow) {
    Chip(29);  // 128 KB sectors: windows 0 and 1 share one, windows 2 and 3 the next
    for (DWORD window : {0x00000u, 0x10000u, 0x20000u, 0x30000u}) {
        SCOPED_TRACE(window);
        bus.Clear();
        ASSERT_EQ(fgEraseFlash(flash, chip, window), 1);
        const BYTE features = window >= 0x20000 ? 0x01 : 0x00;
        if (window % 0x20000 == 0) {
            EXPECT_EQ(Trace(), (Lines{"W8 1F6 A0", Out(1, features)} + SectorErase(window, 0x30)));
        } else {
            // This window is the second half of a sector, and erasing here would also clear the
            // window before it.
            EXPECT_EQ(Sent(0x30), 0);
            EXPECT_EQ(Sent(0x80), 0);
        }
    }
}

TEST_F(EraseBus, AnEraseCoversItsWindowAndNoMore) {
    Chip(3);  // 64 KB sectors, 512 KB
    ASSERT_EQ(fgEraseFlash(flash, chip, 0x10000), 1);
    EXPECT_EQ(Trace(), (Lines{"W8 1F6 A0", "W8 1F1 00"} + SectorErase(0x10000, 0x30)));
}

TEST_F(EraseBus, SectorThatStaysProgrammedFailsAfterElevenAttempts) {
    Chip(2);
    flashByte = 0x7F;  // toggle bit steady, bit 7 clear: never erased
    EXPECT_EQ(fgEraseFlash(flash, chip, 0x30000), 0);
    // One first try and ten repeats.
    EXPECT_EQ(Sent(0x30), 11);
    const Lines lines = Trace();
    // 0x40 is the high address byte of 0x34000; the command addresses put only 0x55 and 0x2A
    // there.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Out(5, 0x40)), 0);  // never the next sector
}

TEST_F(EraseBus, ChipThatStaysProgrammedFailsAfterElevenAttempts) {
    Chip(58);
    flashByte = 0x00;
    EXPECT_EQ(fgEraseFlash(flash, chip, 0), 0);
    EXPECT_EQ(Sent(0x10), 11);
}

}  // namespace
}  // namespace km7::test
