// The flash chips, one representative row of each family: IDs, byte program, erase, page
// write, aliasing, and the status reads of a busy chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/clock.hpp"
#include "tests/sim/sim_host.hpp"

namespace km7::sim::test {
namespace {

// Drives simulated chips by their command cycles and compares two views of the result: what port
// reads return, and what run.sim.Flash() holds. Each image starts from a known fill, chosen so
// that the operation must show, such as 0x00 before an erase or 0x5A where read mode must be told
// from ID mode. A busy chip answers reads with status instead of data, and delay() lets it finish,
// so the order of commands, reads and delays is part of what is tested. FilledChip serves tests
// that need only a row, WithChip those that change other chip settings.
SimConfig FilledChip(int row, BYTE fill) {
    SimConfig config;
    config.chip.row = row;
    config.flashIn.assign(ChipSize(config.chip), fill);
    return config;
}

// Takes the whole ChipConfig, because IDs set in it replace the row and can change the size that
// the image must have.
SimConfig WithChip(ChipConfig chip, BYTE fill) {
    SimConfig config;
    config.chip = chip;
    config.flashIn.assign(ChipSize(chip), fill);
    return config;
}

ChipConfig Row(int row) {
    ChipConfig chip;
    chip.row = row;
    return chip;
}

// Counts the bytes of `flash` in [first, first + length) equal to `inside` and the others
// equal to `outside`; true when all are.
bool OnlyRangeHolds(std::span<const BYTE> flash, DWORD first, DWORD length, BYTE inside,
                    BYTE outside) {
    for (DWORD address = 0; address < flash.size(); ++address) {
        // The range is half open. With length 0 no address is inside, so the whole flash must
        // equal `outside`; the test of refused erase codes uses it that way.
        const bool in = address >= first && address < first + length;
        if (flash[address] != (in ? inside : outside)) {
            return false;
        }
    }
    return true;
}

struct IdCase {
    const char* name;
    ChipConfig chip;
    // Pairs of address and the byte expected there while the chip is in ID mode.
    std::vector<std::pair<DWORD, BYTE>> answers;
};

std::vector<IdCase> IdCases() {
    ChipConfig continuation = Row(10);
    // The addresses 0 and 1 then both answer 0x7F, and the row's own pair 0xBF, 0xD7 moves up to
    // 0x100 and 0x101.
    continuation.idsBehindContinuation = true;
    ChipConfig unconfirmed = Row(18);
    unconfirmed.confirmByte = 0x00;
    ChipConfig idsOfRow5 = Row(10);
    // Explicit IDs win over the row: row 10 alone would answer 0xBF, 0xD7.
    idsOfRow5.ids = {{0x7F, 0xAF}};
    ChipConfig idsOfNoRow = Row(10);
    idsOfNoRow.ids = {{0x12, 0x34}};
    return {
        {"plain IDs, repeating through the ID space",
         Row(10),
         {{0, 0xBF}, {1, 0xD7}, {0x200, 0xBF}, {0x201, 0xD7}}},
        {"manufacturer 0x7F", Row(4), {{0, 0x7F}, {1, 0xAE}}},
        {"IDs behind the continuation code",
         continuation,
         {{0, 0x7F}, {1, 0x7F}, {0x100, 0xBF}, {0x101, 0xD7}}},
        {"row 18 confirmed", Row(18), {{0, 0x8C}, {1, 0x00}, {4, 0x7F}, {8, 0x7F}, {12, 0x7F}}},
        {"row 18 not confirmed", unconfirmed, {{0, 0x8C}, {4, 0x00}, {8, 0x00}, {12, 0x00}}},
        {"IDs that match a row", idsOfRow5, {{0, 0x7F}, {1, 0xAF}}},
        {"IDs that match no row", idsOfNoRow, {{0, 0x12}, {1, 0x34}}},
    };
}

TEST(ChipIds, EachVariantAnswersInIdModeAndReadModeComesBack) {
    for (const IdCase& idCase : IdCases()) {
        // 0x5A occurs in none of the expected ID answers, so reading it after 0xF0 proves that the
        // chip is back in read mode.
        FlashModeRun run(WithChip(idCase.chip, 0x5A));
        run.flash.Command(0x90);
        for (const auto& [address, expected] : idCase.answers) {
            EXPECT_EQ(run.flash.Read(address), expected) << idCase.name << " at " << address;
        }
        run.flash.Command(0xF0);
        EXPECT_EQ(run.flash.Read(0), 0x5A) << idCase.name;
        EXPECT_EQ(run.flash.Read(1), 0x5A) << idCase.name;
        EXPECT_TRUE(run.sim.Violations().empty()) << idCase.name;
    }
}

TEST(ChipIds, UnlockCyclesAreDecodedOnA14ToA0Only) {
    FlashModeRun run(FilledChip(10, 0x5A));
    run.flash.Features(0xE0000);
    // Masked with 0x7FFF, 0x1D555 is 0x5555, 0x0AAAA is 0x2AAA and 0x15555 is 0x5555, so the three
    // cycles form a valid unlock sequence despite their higher bits.
    run.flash.Write(0x1D555, 0xAA);  // A16 and A15 set
    run.flash.Write(0x0AAAA, 0x55);
    run.flash.Write(0x15555, 0x90);
    EXPECT_EQ(run.flash.Read(0), 0xBF);
    run.flash.Command(0xF0);
    run.flash.Write(0x5554, 0xAA);  // not an unlock address
    run.flash.Write(0x2AAA, 0x55);
    run.flash.Write(0x5555, 0x90);
    // The broken sequence leaves the chip in read mode, so the fill comes back instead of the
    // manufacturer ID.
    EXPECT_EQ(run.flash.Read(0), 0x5A);
}

TEST(BytePrograms, CanOnlyClearBits) {
    FlashModeRun run(FilledChip(10, 0xF0));
    // The new byte is the AND of old and data: 0xF0 & 0x3C is 0x30. Programming 0xFF afterwards
    // changes no bit, yet still counts as a program.
    EXPECT_EQ(run.flash.ProgramByte(0x1234, 0x3C), 0x30);
    EXPECT_EQ(run.flash.ProgramByte(0x1234, 0xFF), 0x30);
    EXPECT_EQ(run.sim.Flash()[0x1234], 0x30);
    EXPECT_EQ(run.sim.Flash()[0x1235], 0xF0);
    EXPECT_EQ(run.sim.Programs(), 2u);
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(BytePrograms, WhileBusyBit6TogglesOnEveryReadAndBit7IsInverted) {
    FlashModeRun run(FilledChip(10, 0xFF));
    // One byte with bit 7 clear and one with it set: the busy chip must show 0x80 for the first
    // and 0 for the second, so a constant bit 7 would fail.
    for (const auto& [address, data] : {std::pair<DWORD, BYTE>{0x777, 0x00}, {0x778, 0x80}}) {
        run.flash.Command(0xA0);
        run.flash.AddressStep(address);
        // The cycles are sent one by one because the byte this step returns is already the first
        // status read of the busy chip.
        const BYTE first = run.flash.ProgramStep(0, data);
        const BYTE second = run.flash.PollStep(0);
        EXPECT_EQ((first ^ second) & 0x40, 0x40) << int{data};
        EXPECT_EQ(first & 0x80, ~data & 0x80) << int{data};
        EXPECT_EQ(second & 0x80, ~data & 0x80) << int{data};
        delay(1);  // tens of microseconds
        EXPECT_EQ(run.flash.PollStep(0), data);
        EXPECT_EQ(run.flash.PollStep(0), data);
    }
}

struct EraseCase {
    const char* name;
    int row;
    DWORD address;
    BYTE code;
    // Start and length of the sector that must turn 0xFF. The start is the address rounded down to
    // the sector size: 0x23456 in 4 KB sectors gives 0x23000.
    DWORD first;
    DWORD length;
};

const EraseCase kSectorErases[] = {
    {"4 KB sectors, code 0x30", 10, 0x23456, 0x30, 0x23000, 0x1000},
    {"16 KB sectors, A16 set", 2, 0x34000, 0x30, 0x34000, 0x4000},
    {"64 KB blocks, code 0x50, A19-A17 set", 0, 0xE0123, 0x50, 0xE0000, 0x10000},
    {"4 KB sectors, code 0x50", 56, 0x1F001, 0x50, 0x1F000, 0x1000},
    {"128 KB sectors", 29, 0x2ABCD, 0x30, 0x20000, 0x20000},
};

TEST(Erase, ASectorEraseClearsTheWholeSectorOfItsAddressAndNothingElse) {
    for (const EraseCase& erase : kSectorErases) {
        FlashModeRun run(FilledChip(erase.row, 0x00));
        // Supplies the address bits above A16, which the masked read below leaves out: for 0x23456
        // that read carries only 0x3456.
        run.flash.Features(erase.address);
        run.flash.SectorErase(erase.address, erase.code);
        // More than 0 means that the chip was seen toggling and then settled; -1 would mean that
        // the wait gave up. The wait must come before the read, which would otherwise return
        // status.
        EXPECT_GT(run.flash.WaitToggle(0), 0) << erase.name;
        EXPECT_EQ(run.flash.Read(erase.address & 0x1FFFF), 0xFF) << erase.name;
        EXPECT_TRUE(OnlyRangeHolds(run.sim.Flash(), erase.first, erase.length, 0xFF, 0x00))
            << erase.name;
        EXPECT_EQ(run.sim.Erases(), 1u) << erase.name;
        EXPECT_TRUE(run.sim.Violations().empty()) << erase.name;
    }
}

TEST(Erase, ACodeTheChipDoesNotTakeErasesNothing) {
    // Rows 0 and 10 each get the code that the other one takes.
    const std::pair<int, BYTE> wrongCodes[] = {
        {0, 0x30}, {10, 0x50}, {42, 0x30}, {13, 0x30}};  // 42: chip erase only; 13: pages
    for (const auto& [row, code] : wrongCodes) {
        FlashModeRun run(FilledChip(row, 0x00));
        run.flash.SectorErase(0x2000, code);
        EXPECT_FALSE(run.flash.Toggling(0)) << row;
        EXPECT_EQ(run.sim.Erases(), 0u) << row;
        EXPECT_TRUE(OnlyRangeHolds(run.sim.Flash(), 0, 0, 0xFF, 0x00)) << row;
    }
}

TEST(Erase, AChipEraseClearsEverythingInHundredsOfMilliseconds) {
    FlashModeRun run(FilledChip(42, 0x00));
    run.flash.ChipErase();
    // The two delays bracket the erase time: still busy after 50 ms, finished by 550 ms.
    delay(50);
    EXPECT_TRUE(run.flash.Toggling(0));
    delay(500);
    EXPECT_FALSE(run.flash.Toggling(0));
    EXPECT_EQ(run.flash.Read(0), 0xFF);
    EXPECT_TRUE(OnlyRangeHolds(run.sim.Flash(), 0, 0x20000, 0xFF, 0x00));
    EXPECT_EQ(run.sim.Erases(), 1u);
}

std::vector<BYTE> Counting(std::size_t length, BYTE from) {
    std::vector<BYTE> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        // The cast wraps at 256: 128 bytes counted from 0x81 end in 0x00, and 256 bytes end in
        // 0x80.
        bytes[i] = static_cast<BYTE>(from + i);
    }
    return bytes;
}

TEST(PageWrite, ThePageIsErasedAndWrittenAsAWhole) {
    FlashModeRun run(FilledChip(13, 0x00));
    const std::vector<BYTE> loaded = Counting(100, 0x10);
    run.flash.PageWrite(0x12300, loaded);
    const std::span<const BYTE> flash = run.sim.Flash();
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), flash.begin() + 0x12300));
    // Only 100 of the page's 256 bytes were loaded. The other 156 held 0x00 before and must now be
    // 0xFF, which shows that the page was erased first; the bytes on either side of it keep 0x00.
    EXPECT_TRUE(std::all_of(flash.begin() + 0x12300 + 100, flash.begin() + 0x12400,
                            [](BYTE b) { return b == 0xFF; }));
    EXPECT_EQ(flash[0x122FF], 0x00);
    EXPECT_EQ(flash[0x12400], 0x00);
    EXPECT_EQ(run.sim.Programs(), 1u);
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(PageWrite, ReadsToggleUntilThePageSettlesWithinAFewMilliseconds) {
    FlashModeRun run(FilledChip(41, 0xFF));
    const std::vector<BYTE> page = Counting(128, 0x70);
    run.flash.Command(0xA0);
    for (std::size_t i = 0; i < page.size(); ++i) {
        run.flash.Write(0x800 + static_cast<DWORD>(i), page[i]);
    }
    // Status is read at the last address loaded, since bit 7 is the inverse of the last byte: 0xEF
    // here, so bit 7 reads 0 while the page is busy.
    const BYTE first = run.flash.Read(0x87F);
    const BYTE second = run.flash.Read(0x87F);
    EXPECT_EQ((first ^ second) & 0x40, 0x40);
    EXPECT_EQ(first & 0x80, ~page.back() & 0x80);
    delay(2);
    EXPECT_TRUE(run.flash.Toggling(0x87F));
    delay(2);
    EXPECT_FALSE(run.flash.Toggling(0x87F));
    EXPECT_EQ(run.flash.Read(0x87F), page.back());
    EXPECT_TRUE(std::equal(page.begin(), page.end(), run.sim.Flash().begin() + 0x800));
}

// The host's budget: one read, 5 ms, then at most 1000 reads until two agree and the data
// register holds the page's last byte.
TEST(PageWrite, SettlesWithinTheHostsPauseAndThousandPolls) {
    for (int row : {13, 33, 41, 49, 54, 55, 59, 60, 62, 65}) {
        FlashModeRun run(FilledChip(row, 0x00));
        // Row 13 is the one page-write row with 256-byte pages; the others listed have 128.
        const DWORD pageSize = row == 13 ? 256 : 128;
        const std::vector<BYTE> page = Counting(pageSize, 0x81);
        const DWORD last = 0x4000 + pageSize - 1;
        run.flash.Command(0xA0);
        for (DWORD i = 0; i < pageSize; ++i) {
            run.flash.Write(0x4000 + i, page[i]);
        }
        BYTE previous = run.flash.Read(last);
        delay(5);
        int polls = 0;
        // Leaving the loop without the break makes polls 1000, which the check below reports as a
        // page that did not settle in time.
        for (; polls < 1000; ++polls) {
            const BYTE current = run.flash.ReadStep(0);
            if (current == previous && run.flash.DataRead() == page.back()) {
                break;
            }
            previous = current;
        }
        EXPECT_LT(polls, 1000) << "row " << row;
        EXPECT_TRUE(std::equal(page.begin(), page.end(), run.sim.Flash().begin() + 0x4000))
            << "row " << row;
        EXPECT_TRUE(run.sim.Violations().empty()) << "row " << row;
    }
}

TEST(PageWrite, APauseLongerThanTheLoadWindowStartsTheWrite) {
    FlashModeRun run(FilledChip(41, 0x00));
    run.flash.Command(0xA0);
    for (DWORD i = 0; i < 10; ++i) {
        run.flash.Write(0x400 + i, 0xA5);
    }
    // Long enough to close the load window, but too short for the write to finish, so the next ten
    // bytes meet a busy chip.
    delay(1);
    for (DWORD i = 10; i < 20; ++i) {
        run.flash.Write(0x400 + i, 0xA5);  // the page is being written: not taken
    }
    delay(5);
    const std::span<const BYTE> flash = run.sim.Flash();
    EXPECT_TRUE(std::all_of(flash.begin() + 0x400, flash.begin() + 0x40A,
                            [](BYTE b) { return b == 0xA5; }));
    // The bytes refused after the pause, and the rest of the page, are 0xFF rather than 0x00
    // because the write erased the whole page.
    EXPECT_TRUE(std::all_of(flash.begin() + 0x40A, flash.begin() + 0x480,
                            [](BYTE b) { return b == 0xFF; }));
}

TEST(Aliasing, AddressesAboveTheSizeReachTheChipAgain) {
    SimConfig config = FilledChip(58, 0x00);
    for (std::size_t i = 0; i < config.flashIn.size(); ++i) {
        // Mixing in the high byte makes the 256-byte pages differ: 0x1234 holds 0x26, while 0x0034
        // holds 0x34. With the low byte alone, an address wrong by a multiple of 256 would go
        // unnoticed.
        config.flashIn[i] = static_cast<BYTE>(i ^ (i >> 8));
    }
    FlashModeRun run(config);
    EXPECT_EQ(run.sim.Flash().size(), 0x10000u);
    EXPECT_EQ(run.flash.ReadAt(0x11234), run.sim.Flash()[0x1234]);
    EXPECT_EQ(run.flash.ReadAt(0xF4321), run.sim.Flash()[0x4321]);
    // The program goes to an alias too: 0x31234 modulo 64 KB is 0x1234, where the byte drops from
    // 0x26 to 0x00.
    run.flash.Features(0x31234);
    run.flash.ProgramByte(0x31234, 0x00);
    EXPECT_EQ(run.sim.Flash()[0x1234], 0x00);
}

}  // namespace
}  // namespace km7::sim::test
