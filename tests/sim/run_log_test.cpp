// The run's log as the simulator tells it: identification as the program concludes it,
// attempts of one operation on one line, reads joined into ranges, the restart.
#include "sim/run_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sim/sim_host.hpp"

namespace km7::sim::test {
namespace {

// A run in flash mode whose log lines are kept, rows named "row N".
struct LoggedRun {
    explicit LoggedRun(SimConfig config)
        : log([this](const std::string& line) { lines.push_back(line); },
              [](int row) { return "name of " + std::to_string(row); }),
          run(WithObserver(std::move(config), log)) {}
    static SimConfig WithObserver(SimConfig config, RunLog& log) {
        config.observer = &log;
        return config;
    }
    // The lines after flash-mode entry, with the exit.
    std::vector<std::string> Told() {
        log.Exit(0);
        EXPECT_EQ(lines.front(), "flash mode entered, drive 1");
        return {lines.begin() + 1, lines.end()};
    }

    std::vector<std::string> lines;
    RunLog log;
    FlashModeRun run;
};

// Identification as the program runs it: ID mode, the IDs at 0 and 1 (at 0x100 and 0x101
// behind 7F 7F), for IDs 8C 00 the bytes at 4, 8 and 12 each after its own 0x90, read mode.
void Identify(FlashHost& flash) {
    flash.Command(0x90);
    BYTE manufacturer = flash.Read(0);
    BYTE device = flash.Read(1);
    if (manufacturer == 0x7F && device == 0x7F) {
        manufacturer = flash.Read(0x100);
        device = flash.Read(0x101);
    }
    if (manufacturer == 0x8C && device == 0x00) {
        for (DWORD address : {4u, 8u, 12u}) {
            flash.Command(0x90);
            if (flash.Read(address) != 0x7F) {
                break;
            }
        }
    }
    flash.Command(0xF0);
}

TEST(RunLog, IdentificationEndsWithTheRowTheProgramTakes) {
    struct Case {
        ChipConfig chip;
        const char* told;
    };
    auto chip = [](int row, bool continuation = false, BYTE confirm = 0x7F) {
        ChipConfig config;
        config.row = row;
        config.idsBehindContinuation = continuation;
        config.confirmByte = confirm;
        return config;
    };
    ChipConfig unknown;
    unknown.ids = std::make_pair(BYTE{0x12}, BYTE{0x34});
    const Case cases[] = {
        {chip(10), "chip IDs BF D7: row 10, name of 10"},
        {chip(24), "chip IDs 7F AF: row 5, name of 5"},
        {chip(10, true), "chip IDs BF D7 (behind 7F 7F, at 0x100 and 0x101): row 10, name of 10"},
        {chip(18), "chip IDs 8C 00, confirmed by 7F at 4, 8 and 12: row 18, name of 18"},
        {chip(18, false, 0x00),
         "chip IDs 8C 00, not confirmed at 4, 8 and 12: no row matches (row 66), name of 66"},
        {unknown, "chip IDs 12 34: no row matches (row 66), name of 66"},
    };
    for (const Case& c : cases) {
        SimConfig config;
        config.chip = c.chip;
        LoggedRun logged(config);
        Identify(logged.run.flash);
        EXPECT_EQ(logged.Told(), (std::vector<std::string>{c.told, "exit 0"}));
    }
}

TEST(RunLog, ARepeatedOperationIsOneLineWithItsAttempts) {
    SimConfig config;
    config.chip.row = 13;  // 256-byte pages
    config.faults = {{FaultKind::kPageFail, 1}};
    LoggedRun logged(config);
    FlashHost& flash = logged.run.flash;
    const std::vector<BYTE> page(256, 0x5A);
    flash.PageWrite(0x100, page);
    flash.Read(0x100);  // the compare after the write belongs to it
    flash.PageWrite(0x100, page);
    for (DWORD address = 0x200; address < 0x280; ++address) {
        flash.Read(address);
    }
    flash.PageWrite(0x200, page);
    flash.Read(0x2FF);  // the page settles
    EXPECT_EQ(logged.Told(), (std::vector<std::string>{
                                 "write page 0x00100-0x001FF 256 bytes, 2 attempts",
                                 "read 0x00200-0x0027F 128 bytes",
                                 "write page 0x00200-0x002FF 256 bytes, 1 attempt",
                                 "exit 0",
                             }));
}

TEST(RunLog, TheReadModeCommandAfterAWriteIsARestart) {
    LoggedRun logged({});
    FlashHost& flash = logged.run.flash;
    Identify(flash);  // its read-mode command is no restart
    flash.Features(0x10000);
    flash.SectorErase(0x11000);
    flash.WaitToggle(0);
    flash.Read(0x11000);  // the completion read
    flash.Command(0xF0);
    flash.Features(0x10000);
    flash.ProgramByte(0x10000, 0x12);
    flash.ProgramByte(0x10001, 0x34);
    EXPECT_EQ(logged.Told(), (std::vector<std::string>{
                                 "chip IDs BF D7: row 10, name of 10",
                                 "erase sector 0x11000-0x11FFF, 1 attempt",
                                 "read-mode command: the update starts again",
                                 "write 0x10000-0x10001 2 bytes, 1 attempt",
                                 "exit 0",
                             }));
}

}  // namespace
}  // namespace km7::sim::test
