/*
 * Runs the flash code against a simulated drive and reports each rule violation the simulator
 * noted as a test failure at tear-down. A test starts the simulator, can fill the two banks and
 * program the window unit by unit, and then looks at the flash contents.
 */
#include "tests/flash/flash_sim_fixture.hpp"

#include <algorithm>

#include "flash/chip_table.hpp"
#include "flash/program_unit.hpp"
#include "image/banks.hpp"
#include "platform/console.hpp"

namespace km7::test {

void FlashSimTest::SetUp() {
    ResetConsole();
    for (int bank = 0; bank < 2; ++bank) {
        banks_[bank].assign(0x8000, 0xFF);
        image_._ppbWBuf[bank] = banks_[bank].data();
    }
}

void FlashSimTest::TearDown() {
    if (simulator) {
        for (const sim::Violation& violation : simulator->Violations()) {
            ADD_FAILURE() << "cycle " << violation.cycle << ": " << violation.reason;
        }
    }
    // The installation refers to the simulator, so it goes first.
    installed_.reset();
    simulator.reset();
}

void FlashSimTest::Start(sim::SimConfig config) {
    config.faults.push_back({sim::FaultKind::kInFlashMode});
    installed_.reset();
    simulator = std::make_unique<sim::Simulator>(std::move(config));
    installed_ = std::make_unique<sim::InstallSimulator>(*simulator);
}

void FlashSimTest::StartWithRow(int row) {
    sim::SimConfig config;
    config.chip.row = row;
    Start(std::move(config));
}

void FlashSimTest::LoadWindow(const std::vector<BYTE>& window) {
    // The window must hold exactly 0x10000 bytes, since each bank takes 0x8000 and neither copy
    // checks.
    std::copy(window.begin(), window.begin() + 0x8000, banks_[0].begin());
    std::copy(window.begin() + 0x8000, window.end(), banks_[1].begin());
}

BYTE FlashSimTest::fgProgramWindow() {
    image_.cursor._bWBank = 0;
    image_.cursor._wWIdx = 0;
    // The unit must not be 0, as it is after an unknown chip, or the offset would never advance.
    for (DWORD offset = 0; offset < kWindowSize; offset += chip._wWRITE_SEC_SIZE) {
        if (!fgSProgramFlash(flash, chip, image_, dStartAddr + offset)) {
            return 0;
        }
        // The programming call moves the index; the bank changes only when it lands exactly on the
        // bank size, so the unit must divide that size.
        if (image_.cursor._wWIdx == kBankSize) {
            image_.cursor._wWIdx = 0;
            ++image_.cursor._bWBank;
        }
    }
    return 1;
}

std::span<const BYTE> FlashSimTest::FlashAt(DWORD start, DWORD length) const {
    return simulator->Flash().subspan(start, length);
}

std::vector<BYTE> PatternWindow(unsigned seed) {
    std::vector<BYTE> window(kWindowSize);
    unsigned state = seed * 2654435761u + 1;
    for (BYTE& byte : window) {
        state = state * 1103515245u + 12345u;
        // The upper bits are taken because the low bits of such a generator repeat after few
        // steps.
        const BYTE value = static_cast<BYTE>(state >> 16);
        byte = (value & 7) == 0 ? 0xFF : value;
    }
    return window;
}

}  // namespace km7::test
