// Every simulator fault, alone and in the pairs where they meet, through a whole update: the
// exit status and message the flow gives it, the drive in or out of flash mode, and the flash
// either equal to the image or in the state that the failure explains. The tidy end (the leave
// command last, or no vendor command last where the drive never showed itself, or no port cycle
// at all for an image the check refused; file closed, banks released, no violation) is judged
// for every run.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/simulator.hpp"
#include "tests/reliability/error_messages.hpp"
#include "tests/reliability/judged_update.hpp"

namespace km7::test {
namespace {

// What the flash holds at the end, besides the chip's old contents.
enum class FlashAfter {
    kImage,             // every window of the image
    kWindows,           // the first `written` windows of the image
    kWindowZeroErased,  // the first window erased, its first byte never programmed
    kEraseStopped,      // the first 4 KB sector erased, its first byte with bit 7 still clear
    kFirstPageShort,    // the first 256-byte page written but for one byte that kept its old value
};

struct FaultCase {
    const char* name;
    std::vector<std::string> faults;  // as km7-sim's --fault takes them
    int status;
    const char* message = "";  // the error message; none after status 0
    FlashAfter flash = FlashAfter::kImage;
    int written = 0;                 // windows, for kWindows
    bool inFlashMode = false;        // the drive at the end
    bool leaveSent = true;           // false: the forced device never showed it is the drive
    std::vector<int> hits = {};      // how often each fault struck; empty: each at least once
    const char* position = nullptr;  // a forced position on the command line
    int windows = 1;
    int row = 10;  // 512 KB, 4 KB sectors; row 13: 512 KB page writing, 256-byte pages
    bool hex = false;
    bool untouched = false;  // ended by the image check, before any port cycle
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

std::vector<BYTE> Expected(const FaultCase& c, const std::vector<BYTE>& old,
                           const std::vector<BYTE>& image) {
    std::vector<BYTE> flash = old;
    switch (c.flash) {
        case FlashAfter::kImage:
            return WindowsOver(old, image, c.windows);
        case FlashAfter::kWindows:
            return WindowsOver(old, image, c.written);
        case FlashAfter::kWindowZeroErased:
            std::fill_n(flash.begin(), kWindowBytes, BYTE{0xFF});
            return flash;
        case FlashAfter::kEraseStopped:
            // Every attempt erases the sector and leaves bit 7 of the byte it checks clear.
            std::fill_n(flash.begin(), 0x1000, BYTE{0xFF});
            flash[0] = static_cast<BYTE>(old[0] & 0x7F);
            return flash;
        case FlashAfter::kFirstPageShort: {
            // The byte that keeps its value is the first one the page changes, never the last
            // one loaded; every attempt keeps the same byte.
            std::copy_n(image.begin(), 256, flash.begin());
            std::size_t kept = 0;
            while (image[kept] == old[kept]) {
                ++kept;
            }
            flash[kept] = old[kept];
            return flash;
        }
    }
    return flash;
}

std::vector<sim::Fault> ParsedFaults(const std::vector<std::string>& texts) {
    std::vector<sim::Fault> faults;
    for (const std::string& text : texts) {
        faults.push_back(sim::ParseFault(text));
    }
    return faults;
}

class FaultRunTest : public JudgedUpdateTest {
protected:
    // The image, with the identity of the drive in its first window, over a chip that holds
    // other firmware; `expected` replaces the flash that the case describes.
    void RunCase(const FaultCase& c, const TestImage& image,
                 const std::vector<BYTE>* expected = nullptr) {
        sim::SimConfig config;
        config.chip.row = c.row;
        config.flashIn =
            TestImage(static_cast<int>(sim::ChipSize(config.chip) / kWindowBytes), 77).Bytes();
        config.faults = ParsedFaults(c.faults);
        const std::vector<BYTE> old = config.flashIn;

        std::string base = TempPath("fw");
        std::vector<std::string> args{base};
        if (c.position != nullptr) {
            args.push_back(c.position);
        }
        if (c.hex) {
            image.WriteHex(base + ".HEX");
        } else {
            image.WriteBinary(base + ".KBN");
            args.push_back("b");
        }
        const int status = Run(config, args, 0x1F0, c.leaveSent);

        ExpectEnding(status, c.status, c.message, image.Checksum());
        EXPECT_EQ(Sim().InFlashMode(1), c.inFlashMode);
        if (c.untouched) {
            EXPECT_EQ(Sim().PortCycles(), 0u);
        }
        for (std::size_t i = 0; i < config.faults.size(); ++i) {
            const std::uint64_t hits = Sim().FaultHits(config.faults[i].kind);
            if (i < c.hits.size()) {
                EXPECT_EQ(hits, static_cast<std::uint64_t>(c.hits[i])) << c.faults[i];
            } else {
                EXPECT_GT(hits, 0u) << c.faults[i] << " never struck";
            }
        }
        // Never a silent OK: a finished update leaves exactly the image.
        const std::vector<BYTE> flash = status == 0 ? WindowsOver(old, image.Bytes(), c.windows)
                                        : expected != nullptr ? *expected
                                                              : Expected(c, old, image.Bytes());
        EXPECT_TRUE(SameFlash(Sim().Flash(), flash));
    }
};

// Byte programs of the first `windows` windows: one for every byte that is not 0xFF.
int ProgramsIn(const TestImage& image, int windows) {
    int programs = 0;
    for (std::size_t i = 0; i < windows * kWindowBytes; ++i) {
        programs += image.Bytes()[i] != 0xFF ? 1 : 0;
    }
    return programs;
}

// Worked out from the flow: a sector erase is tried eleven times and a byte repeated ten times
// in its write unit before the pass gives up; ten restarts of the whole image are allowed, and
// the eleventh failure is fatal. Discovery stops the disc three times at most.
const FaultCase kCases[] = {
    {.name = "no_fault", .faults = {}, .status = 0},
    {.name = "erase_fail_once", .faults = {"erase-fail=1"}, .status = 0, .hits = {1}},
    {.name = "erase_fail_a_whole_sector", .faults = {"erase-fail=11"}, .status = 0},
    {.name = "erase_fail_on_every_restart",
     .faults = {"erase-fail=121"},
     .status = 246,
     .message = kEraseFailed,
     .flash = FlashAfter::kEraseStopped,
     .hits = {121}},
    {.name = "program_fail_once", .faults = {"program-fail=1"}, .status = 0, .hits = {1}},
    {.name = "program_fail_a_whole_unit", .faults = {"program-fail=11"}, .status = 0},
    {.name = "program_fail_on_every_restart",
     .faults = {"program-fail=121"},
     .status = 247,
     .message = kWriteFailed,
     .flash = FlashAfter::kWindowZeroErased,
     .hits = {121}},
    {.name = "page_fail_once", .faults = {"page-fail=1"}, .status = 0, .row = 13},
    {.name = "page_fail_on_every_restart",
     .faults = {"page-fail=121"},
     .status = 247,
     .message = kWriteFailed,
     .flash = FlashAfter::kFirstPageShort,
     .hits = {121},
     .row = 13},
    {.name = "page_stuck_once", .faults = {"page-stuck=1"}, .status = 0, .row = 13},
    {.name = "page_stuck_on_every_restart",
     .faults = {"page-stuck=121"},
     .status = 247,
     .message = kWriteFailed,
     .flash = FlashAfter::kWindows,
     .hits = {121},
     .row = 13},
    // The first sector erase never settles: a chip that runs past the bound of a sector erase
    // will not finish, and the update ends with the erase error at once, the flash untouched.
    {.name = "toggle_stuck_on_erase",
     .faults = {"toggle-stuck"},
     .status = 246,
     .message = kEraseFailed,
     .flash = FlashAfter::kWindows,
     .hits = {1}},
    // The sixteen sector erases of the window pass; the first byte program never settles
    // within the bound of a byte program: the write error at once, the window erased.
    {.name = "toggle_stuck_on_program",
     .faults = {"toggle-stuck=1@16"},
     .status = 247,
     .message = kWriteFailed,
     .flash = FlashAfter::kWindowZeroErased,
     .hits = {1}},
    // Every erase sticks, on a chip erased whole: one chip-erase bound, well within ten
    // minutes, and no restart.
    {.name = "toggle_stuck_on_every_chip_erase",
     .faults = {"toggle-stuck=121"},
     .status = 246,
     .message = kEraseFailed,
     .flash = FlashAfter::kWindows,
     .hits = {1},
     .row = 58},
    // The drive's own slot stays busy: the scan ends at the primary master without an answer,
    // and what is there does not read the flash-mode status, so it gets no leave command.
    {.name = "busy_drive_scanned",
     .faults = {"busy=1"},
     .status = 241,
     .message = kModel,
     .flash = FlashAfter::kWindows,
     .leaveSent = false},
    // Forced, the silent drive is tried anyway; it shows neither the flash-mode status nor the
    // packet signature, so it gets no vendor command.
    {.name = "busy_drive_forced",
     .faults = {"busy=1"},
     .status = 254,
     .message = kCheckPort,
     .flash = FlashAfter::kWindows,
     .leaveSent = false,
     .position = "1"},
    {.name = "busy_secondary_master", .faults = {"busy=3"}, .status = 0},
    {.name = "busy_primary_slave", .faults = {"busy=2"}, .status = 0},
    {.name = "stop_error_once", .faults = {"stop-error=1"}, .status = 0, .hits = {1}},
    {.name = "stop_error_three_times", .faults = {"stop-error=3"}, .status = 0, .hits = {3}},
    {.name = "stop_error_more_than_sent", .faults = {"stop-error=5"}, .status = 0, .hits = {3}},
    // In flash mode the drive answers no INQUIRY: a scan finds nothing at the primary master.
    {.name = "in_flash_mode_scanned",
     .faults = {"in-flash-mode"},
     .status = 241,
     .message = kModel,
     .flash = FlashAfter::kWindows},
    {.name = "in_flash_mode_forced", .faults = {"in-flash-mode"}, .status = 0, .position = "1"},
    {.name = "stuck_flash_mode", .faults = {"stuck-flash-mode"}, .status = 0, .inFlashMode = true},
    {.name = "no_flash_mode",
     .faults = {"no-flash-mode"},
     .status = 254,
     .message = kCheckPort,
     .flash = FlashAfter::kWindows},
    {.name = "no_ids",
     .faults = {"no-ids"},
     .status = 243,
     .message = kIdentify,
     .flash = FlashAfter::kWindows},
    // The drive stops answering at the first ID read: the wait before the second one runs out.
    {.name = "read_stall_in_identification",
     .faults = {"read-stall"},
     .status = 243,
     .message = kIdentify,
     .flash = FlashAfter::kWindows},
    // The first allocations are the image check's: the drive is never touched.
    {.name = "alloc_fail_first_bank",
     .faults = {"alloc-fail=1"},
     .status = 244,
     .message = kNoMemory,
     .flash = FlashAfter::kWindows,
     .untouched = true},
    // The first bank of the window is allocated and must be released by the error exit.
    {.name = "alloc_fail_second_bank",
     .faults = {"alloc-fail=2"},
     .status = 244,
     .message = kNoMemory,
     .flash = FlashAfter::kWindows,
     .untouched = true},

    // Pairs. The leave command of discovery is ignored, the drive still shows 0x70; the error
    // exit's leave command is the second one, which the drive takes.
    {.name = "in_and_stuck_flash_mode_forced",
     .faults = {"in-flash-mode", "stuck-flash-mode"},
     .status = 255,
     .message = kReboot,
     .flash = FlashAfter::kWindows,
     .position = "1"},
    {.name = "in_and_twice_stuck_flash_mode_forced",
     .faults = {"in-flash-mode", "stuck-flash-mode=2"},
     .status = 255,
     .message = kReboot,
     .flash = FlashAfter::kWindows,
     .inFlashMode = true,
     .position = "1"},
    // Scanned, only the error exit sends the leave command, and the drive ignores it.
    {.name = "in_and_stuck_flash_mode_scanned",
     .faults = {"in-flash-mode", "stuck-flash-mode"},
     .status = 241,
     .message = kModel,
     .flash = FlashAfter::kWindows,
     .inFlashMode = true},
    {.name = "in_flash_mode_then_no_entry_forced",
     .faults = {"in-flash-mode", "no-flash-mode"},
     .status = 254,
     .message = kCheckPort,
     .flash = FlashAfter::kWindows,
     .position = "1"},
    // A busy slot reads 0xFF: neither the flash-mode status nor the packet signature, so it
    // gets no vendor command, and it stays in flash mode.
    {.name = "in_flash_mode_and_busy_forced",
     .faults = {"in-flash-mode", "busy=1"},
     .status = 254,
     .message = kCheckPort,
     .flash = FlashAfter::kWindows,
     .inFlashMode = true,
     .leaveSent = false,
     .position = "1"},
    {.name = "stop_error_three_times_in_flash_mode_forced",
     .faults = {"in-flash-mode", "stop-error=3"},
     .status = 0,
     .hits = {1, 3},
     .position = "1"},
    {.name = "stuck_flash_mode_and_no_ids",
     .faults = {"stuck-flash-mode", "no-ids"},
     .status = 243,
     .message = kIdentify,
     .flash = FlashAfter::kWindows,
     .inFlashMode = true},
    // One budget of ten restarts for erase and write failures together.
    {.name = "erase_and_program_fail_ten_restarts",
     .faults = {"erase-fail=11", "program-fail=99"},
     .status = 0},
    {.name = "erase_and_program_fail_eleven_failures",
     .faults = {"erase-fail=11", "program-fail=110"},
     .status = 247,
     .message = kWriteFailed,
     .flash = FlashAfter::kWindowZeroErased},
    // The restart loads the image again, and that allocation fails: the check took the first
    // two blocks, the first pass the next two.
    {.name = "program_fail_then_alloc_fail_on_restart",
     .faults = {"program-fail=11", "alloc-fail=5"},
     .status = 244,
     .message = kNoMemory,
     .flash = FlashAfter::kWindowZeroErased},

    // Eight windows.
    {.name = "eight_windows_hex", .faults = {}, .status = 0, .windows = 8, .hex = true},
    {.name = "eight_windows_page_fail_once",
     .faults = {"page-fail=1"},
     .status = 0,
     .windows = 8,
     .row = 13},
    // Allocations 1 to 16 are the check's, 23 and 24 the banks of the write's fourth window:
    // three windows are written, the fourth is never erased.
    {.name = "eight_windows_alloc_fail_in_fourth_window",
     .faults = {"alloc-fail=24"},
     .status = 244,
     .message = kNoMemory,
     .flash = FlashAfter::kWindows,
     .written = 3,
     .windows = 8},
    {.name = "eight_windows_in_flash_mode_forced",
     .faults = {"in-flash-mode"},
     .status = 0,
     .position = "1",
     .windows = 8,
     .hex = true},
};

class FaultMatrixTest : public FaultRunTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultMatrixTest, EndsAsTheFlowExplains) {
    const FaultCase& c = GetParam();
    RunCase(c, DriveImage(c.windows));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

using MidImageFaultTest = FaultRunTest;

// Erases and programs of the first four windows pass, and the first byte program of the fifth
// never settles: a chip that will not finish a byte program ends the update with the write
// error, four windows written and the fifth erased.
TEST_F(MidImageFaultTest, ToggleStuckInTheFifthWindowEndsWithTheWriteError) {
    TestImage image = DriveImage(8);
    const int passing = 5 * 16 + ProgramsIn(image, 4);
    std::vector<BYTE> expected = WindowsOver(
        TestImage(static_cast<int>(sim::ChipSize(sim::ChipConfig{}) / kWindowBytes), 77).Bytes(),
        image.Bytes(), 4);
    std::fill_n(expected.begin() + 4 * kWindowBytes, kWindowBytes, BYTE{0xFF});
    RunCase({.name = "toggle",
             .faults = {"toggle-stuck=1@" + std::to_string(passing)},
             .status = 247,
             .message = kWriteFailed,
             .windows = 8},
            image, &expected);
}

// Eleven failed erases of the sixth window's first sector: one restart.
TEST_F(MidImageFaultTest, EraseFailuresInTheSixthWindowRestartTheImage) {
    RunCase(
        {.name = "erase", .faults = {"erase-fail=11@80"}, .status = 0, .hits = {11}, .windows = 8},
        DriveImage(8));
}

// The first unit of the fifth window fails, and every restart fails at the image's first
// byte: windows 2 to 4 stay from the first pass, the first and the fifth are erased, the rest
// keep their old contents.
TEST_F(MidImageFaultTest, WriteFailuresFromTheFifthWindowOnEndTheUpdate) {
    TestImage image = DriveImage(8);
    std::vector<BYTE> expected = WindowsOver(TestImage(8, 77).Bytes(), image.Bytes(), 4);
    std::fill_n(expected.begin(), kWindowBytes, BYTE{0xFF});
    std::fill_n(expected.begin() + 4 * kWindowBytes, kWindowBytes, BYTE{0xFF});
    RunCase({.name = "program",
             .faults = {"program-fail=121@" + std::to_string(ProgramsIn(image, 4))},
             .status = 247,
             .message = kWriteFailed,
             .hits = {121},
             .windows = 8},
            image, &expected);
}

// Row 42 is erased whole, before the first window only, also after a restart: the first unit of
// the second window fails, and the second pass writes the first window again over its own
// contents without an erase. Only equal contents may come of it.
TEST_F(MidImageFaultTest, AWholeChipEraseChipRestartsWithoutASecondErase) {
    TestImage image = DriveImage(2);
    RunCase({.name = "whole chip",
             .faults = {"program-fail=11@" + std::to_string(ProgramsIn(image, 1))},
             .status = 0,
             .windows = 2,
             .row = 42},
            image);
    EXPECT_EQ(Sim().Erases(), 1u);
}

}  // namespace
}  // namespace km7::test
