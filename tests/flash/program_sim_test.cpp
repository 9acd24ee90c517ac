#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "flash/chip_commands.hpp"
#include "flash/chip_table.hpp"
#include "flash/erase.hpp"
#include "flash/program_unit.hpp"
#include "image/banks.hpp"
#include "platform/console.hpp"
#include "tests/flash/flash_sim_fixture.hpp"
#include "tests/flash/typed_chip_table.hpp"

namespace km7::test {
namespace {

class ProgramSim : public FlashSimTest {
protected:
    // The chip of `row`, fully programmed with 0x00 so that only an erase brings back 0xFF,
    // identified; `faults` struck from the start.
    void StartProgrammed(int row, std::vector<sim::Fault> faults = {}) {
        chip = ChipState{};
        sim::SimConfig config;
        config.chip.row = row;
        config.flashIn.assign(kTypedChips[row].sizeKb * KB, 0x00);
        config.faults = std::move(faults);
        Start(std::move(config));
        ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
        ASSERT_EQ(chip._bFlashId, row);
    }
    bool FlashEquals(DWORD start, const std::vector<BYTE>& bytes) const {
        const auto flash = FlashAt(start, static_cast<DWORD>(bytes.size()));
        return std::equal(flash.begin(), flash.end(), bytes.begin());
    }
};

TEST_F(ProgramSim, WindowOfEachKindOfChipReadsBackEqual) {
    // Sector sizes 4 KB to 64 KB, the makers with their own program turn, the rows erased with
    // their own code or always whole, a one-window chip, and page sizes 256 and 128.
    for (int row : {10, 2, 6, 1, 35, 0, 56, 22, 58, 43, 32, 13, 33, 62}) {
        SCOPED_TRACE(row);
        StartProgrammed(row);
        const std::vector<BYTE> window = PatternWindow(static_cast<unsigned>(row));
        LoadWindow(window);
        dStartAddr = 0;
        ASSERT_EQ(fgEraseFlash(flash, chip, dStartAddr), 1);
        ASSERT_EQ(fgProgramWindow(), 1);
        EXPECT_TRUE(FlashEquals(0, window));
        ASSERT_TRUE(simulator->Violations().empty());
    }
}

TEST_F(ProgramSim, SecondWindowOfA128KbSectorKeepsTheFirst) {
    StartProgrammed(29);
    const std::vector<BYTE> first = PatternWindow(1);
    const std::vector<BYTE> second = PatternWindow(2);
    for (DWORD start : {0x00000u, 0x10000u}) {
        dStartAddr = start;
        LoadWindow(start == 0 ? first : second);
        ASSERT_EQ(fgEraseFlash(flash, chip, dStartAddr), 1);
        ASSERT_EQ(fgProgramWindow(), 1);
    }
    EXPECT_TRUE(FlashEquals(0x00000, first));
    EXPECT_TRUE(FlashEquals(0x10000, second));
    EXPECT_EQ(simulator->Erases(), 1u);
}

TEST_F(ProgramSim, UpperWindowsOfABigChipGoThroughTheFeaturesRegister) {
    StartProgrammed(0);  // 1 MB: A19-A17 of every window
    const std::vector<BYTE> window = PatternWindow(7);
    LoadWindow(window);
    dStartAddr = 0xF0000;
    ASSERT_EQ(fgEraseFlash(flash, chip, dStartAddr), 1);
    ASSERT_EQ(fgProgramWindow(), 1);
    EXPECT_TRUE(FlashEquals(0xF0000, window));
    EXPECT_EQ(FlashAt(0, 1)[0], 0x00);  // the first window untouched
}

// The first 128 bytes of the window: 0x10, 0x11, ... 0x8F.
std::vector<BYTE> CountingUnit() {
    std::vector<BYTE> unit(128);
    for (std::size_t i = 0; i < unit.size(); ++i) {
        unit[i] = static_cast<BYTE>(0x10 + i);
    }
    return unit;
}

class ProgramFail : public ProgramSim {
protected:
    // An erased row-10 chip whose byte programs after the first `after` do not take, `failures`
    // times; one counting unit loaded at the start of the window.
    void StartWithFailures(int failures, int after = 0) {
        chip = ChipState{};
        sim::SimConfig config;
        config.chip.row = 10;
        config.faults.push_back({sim::FaultKind::kProgramFail, failures, after});
        Start(std::move(config));
        ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
        std::vector<BYTE> window(kWindowSize, 0xFF);
        const std::vector<BYTE> unit = CountingUnit();
        std::copy(unit.begin(), unit.end(), window.begin());
        LoadWindow(window);
    }
};

TEST_F(ProgramFail, TenByteMismatchesAreRepairedWithinOneUnit) {
    StartWithFailures(10);
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0), 1);
    EXPECT_TRUE(FlashEquals(0, CountingUnit()));
    EXPECT_EQ(image_.cursor._wWIdx, 128);
    EXPECT_EQ(simulator->FaultHits(sim::FaultKind::kProgramFail), 10u);
}

TEST_F(ProgramFail, EleventhByteMismatchFailsTheUnit) {
    StartWithFailures(11);
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0), 0);
}

TEST_F(ProgramFail, UnitThatFailsAfterItsFirstBytesLeavesTheCursorAtItsStart) {
    StartWithFailures(11, 5);  // bytes 0-4 take, byte 5 never does
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0), 0);
    EXPECT_EQ(image_.cursor._wWIdx, 0);
}

TEST_F(ProgramSim, PageThatFailsItsCompareThreeTimesIsReported) {
    StartProgrammed(33, {{sim::FaultKind::kPageFail, 3}});
    const std::vector<BYTE> window = PatternWindow(3);
    LoadWindow(window);
    image_.cursor._wWIdx = 0x100;
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0x100), 1);
    EXPECT_EQ(image_.cursor._wWIdx, 0x180);
    EXPECT_TRUE(
        FlashEquals(0x100, std::vector<BYTE>(window.begin() + 0x100, window.begin() + 0x180)));
    EXPECT_EQ(Screen().RowText(1).substr(0, 12), "www fail 1  ");
    EXPECT_EQ(Screen().RowText(2).substr(0, 12), "www fail 2  ");
    EXPECT_EQ(Screen().RowText(3).substr(0, 12), "www fail 3  ");
    EXPECT_EQ(Screen().RowText(4), std::string(80, ' '));
    WORD sum = 0;
    for (int i = 0x100; i < 0x180; ++i) {
        sum = static_cast<WORD>(sum + window[i]);
    }
    EXPECT_EQ(chip._wSecSum, sum);
}

TEST_F(ProgramSim, PageThatFailsElevenTimesFailsTheUnit) {
    StartProgrammed(62, {{sim::FaultKind::kPageFail, 11}});
    LoadWindow(PatternWindow(4));
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0), 0);
    EXPECT_EQ(Screen().RowText(10).substr(0, 12), "www fail 10 ");
    EXPECT_EQ(Screen().RowText(11), std::string(80, ' '));
}

TEST_F(ProgramSim, PageThatDoesNotSettleIsWrittenAgainSilently) {
    StartProgrammed(13, {{sim::FaultKind::kPageStuck, 2}});
    const std::vector<BYTE> window = PatternWindow(5);
    LoadWindow(window);
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0), 1);
    EXPECT_TRUE(FlashEquals(0, std::vector<BYTE>(window.begin(), window.begin() + 256)));
    EXPECT_EQ(Screen().RowText(1), std::string(80, ' '));
}

TEST_F(ProgramSim, EraseThatFailsTenTimesStillSucceeds) {
    StartProgrammed(2, {{sim::FaultKind::kEraseFail, 10}});
    ASSERT_EQ(fgEraseFlash(flash, chip, dStartAddr), 1);
    EXPECT_EQ(simulator->FaultHits(sim::FaultKind::kEraseFail), 10u);
    const auto window = FlashAt(0, kWindowSize);
    EXPECT_TRUE(std::all_of(window.begin(), window.end(), [](BYTE b) { return b == 0xFF; }));
}

TEST_F(ProgramSim, EraseThatFailsElevenTimesFails) {
    StartProgrammed(58, {{sim::FaultKind::kEraseFail, 11}});
    EXPECT_EQ(fgEraseFlash(flash, chip, dStartAddr), 0);
}

// A port cycle of 1 ms makes the bounds arrive after few cycles; the waits measure time, so
// the outcome is the same as with fast cycles.
class StuckToggle : public ProgramSim {
protected:
    void StartStuck(int row = 10) {
        chip = ChipState{};
        sim::SimConfig config;
        config.chip.row = row;
        config.cycleMicros = 1000;
        // Every erase and byte program of the test sticks.
        config.faults.push_back({sim::FaultKind::kToggleStuck, 1000});
        Start(std::move(config));
        ASSERT_EQ(fgIdentifyFlash(flash, chip), 1);
    }
};

struct StuckErase {
    int row;
    std::uint64_t bound;
};

class StuckEraseOfEachKind : public StuckToggle,
                             public ::testing::WithParamInterface<StuckErase> {};

// Row 10 erases its 4 KB sectors one by one; row 58, a 64 KB chip under one window, is erased
// whole. The first wait that runs past the operation's bound ends the erase: no second try.
// The bounds are the hardware guide's: 30 s for a sector erase, 240 s for a whole-chip erase.
TEST_P(StuckEraseOfEachKind, EraseGivesUpAtTheFirstWaitPastItsBound) {
    StartStuck(GetParam().row);
    const std::uint64_t start = simulator->VirtualMicros();
    EXPECT_EQ(fgEraseFlash(flash, chip, dStartAddr), 0);
    const std::uint64_t spent = simulator->VirtualMicros() - start;
    EXPECT_GE(spent, GetParam().bound);
    EXPECT_LT(spent, GetParam().bound + 1'000'000);
    EXPECT_EQ(chip._fgChipStuck, 1);
    EXPECT_EQ(simulator->FaultHits(sim::FaultKind::kToggleStuck), 1u);
}

INSTANTIATE_TEST_SUITE_P(SectorAndChip, StuckEraseOfEachKind,
                         ::testing::Values(StuckErase{10, 30'000'000},
                                           StuckErase{58, 240'000'000}));

// The hardware guide's bound for a byte program: 20 ms.
TEST_F(StuckToggle, ByteProgramGivesUpAfterItsBound) {
    StartStuck();
    std::vector<BYTE> window(kWindowSize, 0xFF);
    window[0] = 0x00;
    LoadWindow(window);
    const std::uint64_t start = simulator->VirtualMicros();
    EXPECT_EQ(fgSProgramFlash(flash, chip, image_, 0), 0);
    const std::uint64_t spent = simulator->VirtualMicros() - start;
    EXPECT_GE(spent, 20'000u);
    EXPECT_LT(spent, 20'000u + 200'000);
    EXPECT_EQ(chip._fgChipStuck, 1);
}

}  // namespace
}  // namespace km7::test
