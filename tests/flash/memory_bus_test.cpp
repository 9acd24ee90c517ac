// Identification, erase and write-unit programming on the memory bus: the byte cycles each
// one makes at the chip, with no drive between, worked out from the JEDEC command cycles, the
// toggle-bit wait and the programming steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flash/chip_commands.hpp"
#include "flash/chip_state.hpp"
#include "flash/erase.hpp"
#include "flash/program_unit.hpp"
#include "image/banks.hpp"
#include "image/image_state.hpp"
#include "platform/console.hpp"
#include "tests/flash/memory_bus.hpp"
#include "tests/flash/typed_chip_table.hpp"

namespace km7::test {
namespace {

using Cycles = std::vector<std::string>;

// The left operand comes in by value, so the append works on a copy, and a chain such as
// Command("90") + c.reads + Command("F0") leaves the named lists it is built from unchanged.
Cycles operator+(Cycles a, const Cycles& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The three cycles of a command: 0xAA to 0x5555, 0x55 to 0x2AAA, the code to 0x5555.
Cycles Command(const std::string& code) {
    return {"write 5555 AA", "write 2AAA 55", "write 5555 " + code};
}

Cycles Repeat(const Cycles& cycles, int times) {
    Cycles all;
    for (int i = 0; i < times; ++i) {
        all = all + cycles;
    }
    return all;
}

// Each test gets its own virtual clock, bus, chip state and 32 KB bank. Tests that need an
// identified chip fill in the state through Identified() instead of running identification, so the
// trace holds nothing but the operation under test.
class OnMemoryBus : public ::testing::Test {
protected:
    ImageState image_;  // the window's banks and where the write stands in them
    void SetUp() override {
        // The console is not a member of the fixture, and the page tests compare its row 1, so
        // text left by an earlier test would spoil their result.
        ResetConsole();
        // The installed clock is a member and dies with the fixture. TearDown puts the earlier one
        // back before that, so no pointer to a dead clock stays installed.
        previousClock_ = InstallClock(&clock);
        image_._ppbWBuf[0] = bank0.data();
    }
    void TearDown() override { InstallClock(previousClock_); }
    // The chip state that identification leaves for `row`.
    void Identified(BYTE row) {
        const TypedChip& typed = kTypedChips[row];
        chip._bFlashId = row;
        chip._eWrtMd = typed.byteProgram ? WRT_JEDEC : WRT_ATMEL;
        // Byte-programmed rows work in units of 128 bytes, whatever the table has in unitBytes.
        // Page-write rows take their page size from the table, for example 256 for row 13 and 128
        // for row 33.
        chip._wWRITE_SEC_SIZE = typed.byteProgram ? 128 : static_cast<WORD>(typed.unitBytes);
    }
    // Whole trace lines are compared, so "select 1000" does not count "select 10000".
    long Count(const std::string& line) const {
        return std::count(chipBus.Cycles().begin(), chipBus.Cycles().end(), line);
    }

    VirtualClock clock;
    // Members are built in the order of their declaration, so `clock` has to stay above the bus
    // that is constructed from it.
    MemoryBus chipBus{clock};
    ChipState chip;
    // All 0xFF, the value that byte programming skips: a test sees program cycles only for the
    // bytes it changes.
    std::vector<BYTE> bank0 = std::vector<BYTE>(0x8000, 0xFF);

private:
    Clock* previousClock_ = nullptr;
};

// --- commands and the toggle wait ---------------------------------------------------------

TEST_F(OnMemoryBus, CommandsAreTheUnlockCyclesAndTheirCode) {
    ASSERT_EQ(fgFlashCmd(chipBus, 0xA0), 1);
    // The erase variant shares the two unlock cycles, but its code goes to the address given,
    // 0x34000, instead of 0x5555.
    ASSERT_EQ(fgFlashErsCmd(chipBus, 0x34000, 0x30), 1);
    EXPECT_EQ(chipBus.Cycles(), (Cycles{"write 5555 AA", "write 2AAA 55", "write 5555 A0",
                                        "write 5555 AA", "write 2AAA 55", "write 34000 30"}));
}

TEST_F(OnMemoryBus, ACommandStopsAtItsFirstFailedCycle) {
    // Cycles count from 1: the first unlock write passes, the second fails and is still logged,
    // and the code write is not tried.
    chipBus.FailCyclesFrom(2);
    EXPECT_EQ(fgFlashCmd(chipBus, 0x90), 0);
    EXPECT_EQ(chipBus.Cycles(), (Cycles{"write 5555 AA", "failed write 2AAA"}));
}

TEST_F(OnMemoryBus, ToggleWaitDiscardsOneReadAndEndsWhenBit6Agrees) {
    // 0x40 / 0x00 / 0x40 toggle; 0xFF agrees with 0x40 on bit 6 alone.
    chipBus.Script({0x00, 0x40, 0x00, 0x40, 0xFF});
    ASSERT_EQ(fgWaitToggle(chipBus, chip, 1000), 1);
    EXPECT_EQ(chip._fgChipStuck, 0);
    // The opening 0x00 is dropped. The pairs after it are 40/00, 00/40 and 40/FF, and the last is
    // the first with an equal bit 6. A steady chip therefore takes three reads, the number
    // EraseAt() expects.
    EXPECT_EQ(chipBus.Cycles(), (Cycles{"read 0000 00", "read 0000 40", "read 0000 00",
                                        "read 0000 40", "read 0000 FF"}));
}

TEST_F(OnMemoryBus, ToggleWaitThatNeverEndsStopsAtItsBoundAndMarksTheChipStuck) {
    chipBus.ToggleForever();
    EXPECT_EQ(fgWaitToggle(chipBus, chip, 1000), 0);
    EXPECT_EQ(chip._fgChipStuck, 1);
    EXPECT_GT(clock.NowMicros(), 1000u);
    EXPECT_LE(clock.NowMicros(), 1001u);  // the first read past the bound is the last
}

// --- identification -----------------------------------------------------------------------

TEST_F(OnMemoryBus, IdentificationTakesTheFirstRowWithTheIdsRead) {
    struct Case {
        std::vector<BYTE> answers;
        BYTE row;
        eWriteMethod method;
        WORD unit;
        Cycles reads;  // between the ID command and the read-mode command
    };
    // A leading 7F 7F sends the search on to 0x0100 and 0x0101, where 1F 13 gives row 2 just as it
    // does at 0x0000. A single 7F does not: 7F AF is matched as it stands, and of rows 5 and 24,
    // which share it, the earlier is taken. 8C 00 needs more reads at 4, 8 and C, each after a new
    // ID command, and the first answer other than 7F ends them. IDs that match no row give 66 with
    // unit 0.
    const Case cases[] = {
        {{0x1F, 0x13}, 2, WRT_JEDEC, 128, {"read 0000 1F", "read 0001 13"}},
        {{0x7F, 0x7F, 0x1F, 0x13},
         2,
         WRT_JEDEC,
         128,
         {"read 0000 7F", "read 0001 7F", "read 0100 1F", "read 0101 13"}},
        {{0x7F, 0xA3}, 53, WRT_JEDEC, 128, {"read 0000 7F", "read 0001 A3"}},
        {{0x7F, 0xAF}, 5, WRT_JEDEC, 128, {"read 0000 7F", "read 0001 AF"}},
        {{0xDA, 0x46}, 13, WRT_ATMEL, 256, {"read 0000 DA", "read 0001 46"}},
        {{0xDA, 0x45}, 33, WRT_ATMEL, 128, {"read 0000 DA", "read 0001 45"}},
        {{0xFF, 0xFF}, 66, WRT_ATMEL, 0, {"read 0000 FF", "read 0001 FF"}},
        {{0x8C, 0x00, 0x7F, 0x7F, 0x7F},
         18,
         WRT_JEDEC,
         128,
         Cycles{"read 0000 8C", "read 0001 00"} + Command("90") + Cycles{"read 0004 7F"} +
             Command("90") + Cycles{"read 0008 7F"} + Command("90") + Cycles{"read 000C 7F"}},
        {{0x8C, 0x00, 0x7F, 0x12},
         66,
         WRT_ATMEL,
         0,
         Cycles{"read 0000 8C", "read 0001 00"} + Command("90") + Cycles{"read 0004 7F"} +
             Command("90") + Cycles{"read 0008 12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.row));
        // A new clock, bus and chip state per case keep logged cycles and unused answers out of
        // the next comparison.
        VirtualClock caseClock;
        MemoryBus bus(caseClock);
        ChipState identified;
        bus.Script(c.answers);
        // The result says that the cycles went through, not that a row matched: the two cases
        // ending at row 66 return 1 as well.
        ASSERT_EQ(fgIdentifyFlash(bus, identified), 1);
        EXPECT_EQ(identified._bFlashId, c.row);
        EXPECT_EQ(identified._eWrtMd, c.method);
        EXPECT_EQ(identified._wWRITE_SEC_SIZE, c.unit);
        EXPECT_EQ(bus.Cycles(), Command("90") + c.reads + Command("F0"));
    }
}

TEST_F(OnMemoryBus, IdentificationStopsWithoutReadModeWhenAReadFails) {
    // Three command writes and the maker read at 0x0000 make four cycles, so the fifth is the read
    // at 0x0001.
    chipBus.FailCyclesFrom(5);  // the device ID
    chipBus.Script({0x1F});
    EXPECT_EQ(fgIdentifyFlash(chipBus, chip), 0);
    EXPECT_EQ(chipBus.Cycles(), (Command("90") + Cycles{"read 0000 1F", "failed read 0001"}));
}

// --- erase --------------------------------------------------------------------------------

// An erase that ends at once on an erased chip: the set-up command, the erase cycles, three
// reads of the toggle wait at 0 and the completion read.
Cycles EraseAt(const std::string& at, const std::string& code) {
    // The toggle wait reads offset 0 whichever sector is being erased. Callers append the
    // completion read, as its address and value differ: 0000 after a whole-chip erase, the
    // sector's own address otherwise.
    return Command("80") + Cycles{"write 5555 AA", "write 2AAA 55", "write " + at + " " + code} +
           Cycles{"read 0000 FF", "read 0000 FF", "read 0000 FF"};
}

TEST_F(OnMemoryBus, ChipOfOneWindowIsErasedWhole) {
    Identified(58);  // 64 KB
    ASSERT_EQ(fgEraseFlash(chipBus, chip, 0), 1);
    // The window covers the whole chip, so code 10 goes to 0x5555 in place of a sector address,
    // and no select cycle comes first.
    EXPECT_EQ(chipBus.Cycles(), EraseAt("5555", "10") + Cycles{"read 0000 FF"});
}

TEST_F(OnMemoryBus, SectorsOfTheWindowAreErasedInTurn) {
    Identified(2);  // 16 KB sectors
    ASSERT_EQ(fgEraseFlash(chipBus, chip, 0x30000), 1);
    // A 64 KB window over 16 KB sectors takes four erases, 0x4000 apart. The select is sent once
    // ahead of them, and each sector is checked for 0xFF before the next one starts.
    EXPECT_EQ(chipBus.Cycles(),
              Cycles{"select 30000"} + EraseAt("30000", "30") + Cycles{"read 30000 FF"} +
                  EraseAt("34000", "30") + Cycles{"read 34000 FF"} + EraseAt("38000", "30") +
                  Cycles{"read 38000 FF"} + EraseAt("3C000", "30") + Cycles{"read 3C000 FF"});
}

TEST_F(OnMemoryBus, RowsWithTheirOwnEraseCodeSendIt) {
    Identified(0);  // 64 KB sectors, code 0x50
    ASSERT_EQ(fgEraseFlash(chipBus, chip, 0x20000), 1);
    EXPECT_EQ(chipBus.Cycles(),
              Cycles{"select 20000"} + EraseAt("20000", "50") + Cycles{"read 20000 FF"});
}

TEST_F(OnMemoryBus, SectorThatStaysProgrammedIsErasedElevenTimesThenFails) {
    Identified(2);
    chipBus.At(0x30000) = 0x7F;  // bit 6 steady, bit 7 clear
    // The toggle wait polls offset 0, still 0xFF, and ends normally; only the completion read at
    // 0x30000 sees 0x7F. That gives one erase and ten repeats, each with the full command but no
    // new select, and the window's other three sectors are not tried.
    EXPECT_EQ(fgEraseFlash(chipBus, chip, 0x30000), 0);
    EXPECT_EQ(chipBus.Cycles(), Cycles{"select 30000"} +
                                    Repeat(EraseAt("30000", "30") + Cycles{"read 30000 7F"}, 11));
}

TEST_F(OnMemoryBus, PageWriteChipsAreNotErased) {
    Identified(13);
    // The result is success, not refusal, so code that erases and then programs can treat these
    // chips like the others.
    EXPECT_EQ(fgEraseFlash(chipBus, chip, 0), 1);
    EXPECT_TRUE(chipBus.Cycles().empty());
}

// --- byte programming ---------------------------------------------------------------------

TEST_F(OnMemoryBus, ErasedBytesAreNotProgrammed) {
    Identified(10);
    ASSERT_EQ(fgSProgramFlash(chipBus, chip, image_, 0x20000), 1);
    EXPECT_EQ(chipBus.Cycles(), (Cycles{"select 20000"}));
    // Skipped bytes still count in the sum, 128 * 255 = 32640, and still move the cursor by the
    // full unit.
    EXPECT_EQ(chip._wSecSum, 128 * 0xFF);
    EXPECT_EQ(image_.cursor._wWIdx, 128);
}

TEST_F(OnMemoryBus, EachByteIsItsProgramCommandItsCycleAndItsPolls) {
    struct Case {
        BYTE row;
        Cycles program;  // from the program cycle to the held byte
    };
    const Case cases[] = {
        {2, {"program 10000 12", "poll 10000 12", "poll 10000 12", "held 12"}},
        // Maker 0x37: a status read before the data byte.
        {1, {"program+status 10000 12", "poll 10000 12", "poll 10000 12", "held 12"}},
        // Maker 0x01: one more poll before the toggle wait.
        {35, {"program 10000 12", "poll 10000 12", "poll 10000 12", "poll 10000 12", "held 12"}},
    };
    // Only this byte differs from 0xFF, so each case programs one byte and passes over the other
    // 127.
    bank0[0] = 0x12;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.row));
        VirtualClock caseClock;
        MemoryBus bus(caseClock);
        Identified(c.row);
        // The case before left the cursor at 128. Without the reset the next one would start past
        // bank0[0] and find nothing to program.
        image_.cursor._wWIdx = 0;
        ASSERT_EQ(fgSProgramFlash(bus, chip, image_, 0x10000), 1);
        EXPECT_EQ(bus.Cycles(), Cycles{"select 10000"} + Command("A0") + c.program);
        // The cases share one chip state, so the same sum in each shows that it starts afresh with
        // every unit.
        EXPECT_EQ(chip._wSecSum, 0x12 + 127 * 0xFF);
        EXPECT_EQ(image_.cursor._wWIdx, 128);
    }
}

TEST_F(OnMemoryBus, ByteThatReadsBackWrongIsProgrammedAgainTenTimesAtMost) {
    Identified(2);
    bank0[5] = 0x34;
    // The cursor picks the source byte in the bank, while the address argument, 0x205, picks the
    // place in the chip.
    image_.cursor._wWIdx = 5;
    // Each attempt: the program cycle's poll, the toggle wait's poll, the held byte.
    const Cycles wrong =
        Command("A0") + Cycles{"program 0205 34", "poll 0205 34", "poll 0205 34", "held 30"};
    // Ten attempts get 0x30 at the held read. The eleventh finds the script used up and reads
    // 0x34, so the unit still succeeds.
    for (int i = 0; i < 10; ++i) {
        chipBus.Script({0x34, 0x34, 0x30});
    }
    ASSERT_EQ(fgSProgramFlash(chipBus, chip, image_, 0x205), 1);
    EXPECT_EQ(chipBus.Cycles(),
              (Cycles{"select 0205"} + Repeat(wrong, 10) + Command("A0") +
               Cycles{"program 0205 34", "poll 0205 34", "poll 0205 34", "held 34"}));
    EXPECT_EQ(image_.cursor._wWIdx, 5 + 128);

    VirtualClock caseClock;
    MemoryBus bus(caseClock);
    for (int i = 0; i < 11; ++i) {
        bus.Script({0x34, 0x34, 0x30});
    }
    image_.cursor._wWIdx = 5;
    // One mismatch more uses up the eleven attempts, and the unit fails with the cursor unmoved.
    EXPECT_EQ(fgSProgramFlash(bus, chip, image_, 0x205), 0);
    EXPECT_EQ(bus.Cycles(), Cycles{"select 0205"} + Repeat(wrong, 11));
    EXPECT_EQ(image_.cursor._wWIdx, 5);
}

// --- page writing -------------------------------------------------------------------------

TEST_F(OnMemoryBus, PageIsLoadedSettledAndComparedThenWrittenAgainIfItDiffers) {
    Identified(33);  // 128-byte pages
    std::vector<BYTE> bank1(0x8000, 0x5A);
    image_._ppbWBuf[1] = bank1.data();
    // This is the last page of bank 1: 0x7F80 + 128 = 0x8000, the bank's size. With 32 KB banks
    // its place in the chip is 0x8000 + 0x7F80 = 0xFF80.
    image_.cursor._bWBank = 1;
    image_.cursor._wWIdx = 0x7F80;
    Cycles load = Cycles{"select FF80"} + Command("A0");
    Cycles compare;
    for (DWORD dAddr = 0xFF80; dAddr <= 0xFFFF; ++dAddr) {
        // Reads fall back on these bytes once the script has run out, which lets the second settle
        // and the full compare match the bank.
        chipBus.At(dAddr) = 0x5A;
        char write[24];
        std::snprintf(write, sizeof write, "write %04X 5A", dAddr);
        load.push_back(write);
        char read[24];
        std::snprintf(read, sizeof read, "read %04X 5A", dAddr);
        compare.push_back(read);
    }
    // Settling is judged at the last address loaded and takes three answers: the read, its repeat
    // after the delay and the held byte. The fourth scripted value, 0x00, therefore reaches the
    // compare at FF80.
    const Cycles settle = {"read FFFF 5A", "delay 5", "again FFFF 5A", "held 5A"};
    // Settled at the first poll; the compare finds the first byte different once.
    chipBus.Script({0x5A, 0x5A, 0x5A, 0x00});
    ASSERT_EQ(fgSProgramFlash(chipBus, chip, image_, 0xFF80), 1);
    // The compare stops at its first difference, and the second attempt repeats the select, the
    // command and all 128 writes.
    EXPECT_EQ(chipBus.Cycles(), load + settle + Cycles{"read FF80 00"} + load + settle + compare);
    EXPECT_EQ(Screen().RowText(1).substr(0, 12), "www fail 1  ");
    EXPECT_EQ(image_.cursor._wWIdx, 0x8000);
    // The page was written twice but is summed once: 128 * 90 = 11520.
    EXPECT_EQ(chip._wSecSum, 128 * 0x5A);
}

TEST_F(OnMemoryBus, PageThatNeverSettlesIsWrittenElevenTimesSilently) {
    Identified(41);
    image_.cursor._wWIdx = 0x1000;
    chipBus.ToggleForever();
    EXPECT_EQ(fgSProgramFlash(chipBus, chip, image_, 0x1000), 0);
    // An attempt makes one delay and one select, so both counts give the number of attempts: the
    // first write and ten more.
    EXPECT_EQ(Count("delay 5"), 11);
    EXPECT_EQ(Count("select 1000"), 11);
    EXPECT_EQ(image_.cursor._wWIdx, 0x1000);
    // The "www fail" line reports a failed compare, which a page that never settles does not
    // reach.
    EXPECT_EQ(Screen().RowText(1), std::string(80, ' '));
}

}  // namespace
}  // namespace km7::test
