/*
 * Runs the program in-process against a simulated drive and records what its screen and port
 * traffic showed. A run builds a new simulator, sets a console observer, then stacks the recording
 * bus and an optional relay on top before the program starts. The observer samples the screen
 * during the run, because later output replaces what was there. The simulator outlives the run, so
 * a test can still inspect its flash and counters.
 */
#include "tests/commands/update_fixture.hpp"

#include <cstdlib>
#include <map>

#include "drive/atapi.hpp"
#include "flash/chip_table.hpp"
#include "image/identity.hpp"
#include "platform/console.hpp"
#include "platform/heap.hpp"
#include "program/program.hpp"
#include "tests/support/exit_capture.hpp"
#include "tests/support/hex4.hpp"
#include "tests/support/sim_request.hpp"

namespace km7::test {
namespace {

const char kDownloading[] = "  ...Now, Downloading...  ";

}  // namespace

std::vector<int> ExpectedPercentages(int windows) {
    // Runs of values, each from..to in steps of one, worked out by hand from 128-byte units of
    // a 64 KB window: "03" at the start of every window, then the window's own run of 13.
    struct Run {
        int from;
        int to;
    };
    static const std::map<int, std::vector<Run>> kShown = {
        {1, {{3, 15}}},
        {2, {{3, 15}, {3, 3}, {15, 27}}},
        {4, {{3, 15}, {3, 3}, {15, 27}, {3, 3}, {27, 39}, {3, 3}, {39, 51}}},
        {8,
         {{3, 15},
          {3, 3},
          {15, 27},
          {3, 3},
          {27, 39},
          {3, 3},
          {39, 51},
          {3, 3},
          {51, 63},
          {3, 3},
          {63, 75},
          {3, 3},
          {75, 87},
          {3, 3},
          {87, 99}}},
    };
    const auto shown = kShown.find(windows);
    if (shown == kShown.end()) {
        ADD_FAILURE() << "no percentages worked out for " << windows << " windows";
        return {};
    }
    std::vector<int> expected;
    // The boundary value appears on both sides of the repeated 3: two windows give 3 to 15, 3,
    // then 15 to 27, which is 13 + 1 + 13 = 27 values.
    for (const Run& run : shown->second) {
        for (int value = run.from; value <= run.to; ++value) {
            expected.push_back(value);
        }
    }
    return expected;
}

std::string ChecksumLine(WORD sum) {
    return ">>> FIRMWARE CHECK SUM CODE [ " + Hex4(sum) + " ] <<<  ";
}

bool IdentificationCycle(const FlashAccess& write) {
    // Each write is judged alone, with no check of the order: 0xAA at 0x5555 passes, 0xA0 at the
    // same address does not.
    return (write.address == 0x5555 &&
            (write.data == 0xAA || write.data == 0x90 || write.data == 0xF0)) ||
           (write.address == 0x2AAA && write.data == 0x55);
}

void UpdateTest::SetUp() { ResetProgramState(); }

void UpdateTest::TearDown() {
    // The observer set by Run refers to that call's locals, so one left behind by a run cut short
    // must not be called in the next test.
    SetConsoleObserver(nullptr);
    HeapClearFailure();
}

std::string UpdateTest::Text(int x, int y, int length) {
    // Columns count from 1 and string indexes from 0: Text(51, 14, 26) takes indexes 50 to 75 of
    // row 14.
    return Screen().RowText(y).substr(static_cast<std::size_t>(x - 1),
                                      static_cast<std::size_t>(length));
}

UpdateRun UpdateTest::Run(sim::SimConfig config, const std::vector<std::string>& args,
                          FlashStepBus* steps) {
    UpdateRun run;
    sim_ = std::make_unique<sim::Simulator>(std::move(config));

    // The value of "TEXT NN%" on row 19, over columns 47 and 48, added when it is new.
    auto note = [](const std::string& text, std::vector<int>& values) {
        // The label has to end at column 46: "Updating : " has 11 characters and starts at column
        // 36, "Reading : " has 10 and starts at 37.
        if (Text(47 - static_cast<int>(text.size()), 19, static_cast<int>(text.size())) != text) {
            return;
        }
        std::string digits = Text(47, 19, 2);
        if (digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0' && digits[1] <= '9') {
            int value = std::atoi(Text(47, 19, 3).c_str());
            // Only the last value is compared, so a 3 that returns after 15 is recorded again.
            if (values.empty() || values.back() != value) {
                values.push_back(value);
            }
        }
    };
    // While the panel still says "Now, Downloading", it shows the picture being built.
    SetConsoleObserver([&run, &note] {
        if (run.whileVerifying.empty() && Text(51, 17, 26) == kVerifyingLine) {
            for (int row = 1; row <= 25; ++row) {
                run.whileVerifying.push_back(Screen().RowText(row));
            }
        }
        if (Text(51, 14, 26) == kDownloading) {
            // Replaced on each call while the line is up, so the last picture before it goes is
            // the one kept.
            run.panel.clear();
            for (int row = 8; row <= 16; ++row) {
                run.panel.push_back(Text(51, row, 26));
            }
        }
        note("Updating : ", run.percentages);
        note("Reading : ", run.readPercentages);
    });

    const CommandRequest request = SimRequest(args);
    {
        sim::InstallSimulator installed(*sim_);
        FlashStepBus readBack;
        FlashStepBus& probe = steps != nullptr ? *steps : readBack;
        probe.Attach();
        // The relay goes on after the probe and comes off before it, so the probe sees only the
        // cycles the relay passes down.
        if (relay_ != nullptr) {
            relay_->below = InstallPortBus(relay_);
        }
        run.status = RunToExit([&] { RunRequest(request); });
        if (relay_ != nullptr) {
            InstallPortBus(relay_->below);
        }
        probe.Detach();
        run.readBack = probe.ReadsSinceLastWrite();
    }
    SetConsoleObserver(nullptr);
    for (int row = 1; row <= 25; ++row) {
        std::string text = Screen().RowText(row);
        for (std::size_t at = text.find("www fail"); at != std::string::npos;
             at = text.find("www fail", at + 1)) {
            // Eleven characters leave room for a two-digit number after "www fail ".
            run.messages.push_back(text.substr(at, 11));
        }
    }
    return run;
}

}  // namespace km7::test
