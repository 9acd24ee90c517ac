// Flash tests on the drive simulator: one drive at primary master, already in flash mode,
// with the chip of a chosen row, and a loaded image window of two banks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <vector>

#include "drive/drive_link.hpp"
#include "flash/chip_state.hpp"
#include "flash/drive_flash_bus.hpp"
#include "image/image_state.hpp"
#include "platform/types.hpp"
#include "sim/simulator.hpp"

namespace km7::test {

class FlashSimTest : public ::testing::Test {
protected:
    ImageState image_;  // the window's banks and where the write stands in them
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator in flash mode with `config` (its faults kept).
    void Start(sim::SimConfig config);
    void StartWithRow(int row);
    // The window's image: offsets 0-0x7FFF from bank 0, the rest from bank 1.
    void LoadWindow(const std::vector<BYTE>& window);
    // Programs the loaded window at dStartAddr unit by unit, walking the banks as the write
    // command does; 0 at the first unit that fails.
    BYTE fgProgramWindow();
    std::span<const BYTE> FlashAt(DWORD start, DWORD length) const;

    std::unique_ptr<sim::Simulator> simulator;
    DriveLink link;        // at the primary master
    DWORD dStartAddr = 0;  // flash address of the window under test
    DriveFlashBus flash{link._position};
    ChipState chip;

private:
    std::unique_ptr<sim::InstallSimulator> installed_;
    std::vector<BYTE> banks_[2];
};

// A window of varied bytes, about one in eight 0xFF, different for each seed.
std::vector<BYTE> PatternWindow(unsigned seed);

}  // namespace km7::test
