// Whole updates in-process: the program's entry against the simulator, with everything the
// screen showed on the way (the percentage sequence and the panel before the OK panel).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ports.hpp"
#include "sim/simulator.hpp"
#include "tests/support/flash_step_bus.hpp"
#include "tests/support/test_image.hpp"

namespace km7::test {

struct UpdateRun {
    std::optional<int> status;          // empty if the program returned instead of exiting
    std::vector<int> percentages;       // every distinct value "Updating : NN%" showed, in order
    std::vector<int> readPercentages;   // the same for "Reading : NN%" while the chip is saved
    std::vector<std::string> panel;     // rows 8-16, columns 51-76, before the end of the update
    std::vector<std::string> messages;  // lines "www fail N" written on the screen, if any
    std::vector<DWORD> readBack;        // flash addresses read since the flash last changed
    // The whole screen, row by row, when the read-back line first showed on row 17; empty if
    // it never did.
    std::vector<std::string> whileVerifying;
};

// The line under the panel while the flash is read back.
inline constexpr char kVerifyingLine[] = "  ....Now, Verifying....  ";

// The percentages an uninterrupted pass over an image of 1, 2, 4 or 8 windows shows, each
// value once, in order: 03-15 for the first window, then 03 and 15-27 for the second, and so
// on up to 87-99 for the eighth.
std::vector<int> ExpectedPercentages(int windows);

// The checksum line of row 19 for this sum, as the closing format gives it.
std::string ChecksumLine(WORD sum);

// The writes to the chip that identification sends: unlock cycles, ID mode and back to read
// mode.
bool IdentificationCycle(const FlashAccess& write);

// A bus a test puts between the program and the simulator for one run: every cycle goes on to
// the bus below it, and a test's own relay may change what comes back.
class RelayBus : public PortBus {
public:
    PortBus* below = nullptr;  // set by the run
    BYTE ReadByte(WORD port) override { return below->ReadByte(port); }
    void WriteByte(WORD port, BYTE value) override { below->WriteByte(port, value); }
    WORD ReadWord(WORD port) override { return below->ReadWord(port); }
    void WriteWord(WORD port, WORD value) override { below->WriteWord(port, value); }
};

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs "km7 ARGS..." against a simulator built from `config`, through `steps` when given
    // (made to keep every step), else through a bus of its own that keeps the read-back.
    UpdateRun Run(sim::SimConfig config, const std::vector<std::string>& args,
                  FlashStepBus* steps = nullptr);

    sim::Simulator& Sim() { return *sim_; }
    // The characters of columns [x, x + length) of row y.
    static std::string Text(int x, int y, int length);

    std::unique_ptr<sim::Simulator> sim_;
    RelayBus* relay_ = nullptr;  // when set, the next run's cycles pass through it
};

}  // namespace km7::test
