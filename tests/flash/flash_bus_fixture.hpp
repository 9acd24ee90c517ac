// Flash-mode tests on the recording bus: a drive at primary master that is always ready
// (status 0x70) and whose flash answers `flashByte` unless a script says otherwise, one image
// bank of 0xFF, and builders for the register cycles of each access, written from the
// flash-mode protocol (address step, status wait, read, write and poll steps).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/drive_link.hpp"
#include "flash/chip_state.hpp"
#include "flash/drive_flash_bus.hpp"
#include "image/image_state.hpp"
#include "platform/clock.hpp"
#include "platform/recording_bus.hpp"
#include "platform/types.hpp"

namespace km7::test {

using Lines = std::vector<std::string>;

// "W8 1F2 95", "R8 1F3 5A" at primary master.
std::string Out(WORD offset, BYTE value);
std::string In(WORD offset, BYTE value);
Lines operator+(Lines a, const Lines& b);

// Sector count 0x15 | A16, cylinder high, cylinder low.
Lines AddressCycles(DWORD dAddr);
// The status read of a ready drive.
Lines ReadyCycles();
// fgFlashBRead: address step, wait, read step answering `value`.
Lines ReadCycles(DWORD dAddr, BYTE value);
// fgFlashBWrite: address step, wait, write step of `value`.
Lines WriteCycles(DWORD dAddr, BYTE value);
// A three-cycle JEDEC command: 0xAA at 0x5555, 0x55 at 0x2AAA, bCmd at 0x5555.
Lines CommandCycles(BYTE bCmd);
// Poll step: 0x05 | bA16, 0x08 | bA16, the byte read.
Lines PollCycles(BYTE bA16, BYTE value);

class FlashBusTest : public ::testing::Test {
protected:
    ImageState image_;  // the window's banks and where the write stands in them
    void SetUp() override;
    void TearDown() override;

    Lines Trace() const { return bus.TraceLines(); }

    RecordingBus bus;
    VirtualClock clock;
    DriveLink link;  // at the primary master
    // The algorithms' byte cycles, carried by the drive's flash mode.
    DriveFlashBus flash{link._position};
    ChipState chip;
    BYTE flashByte = 0xFF;
    std::vector<BYTE> bank0 = std::vector<BYTE>(0x8000, 0xFF);

private:
    PortBus* previousBus_ = nullptr;
    Clock* previousClock_ = nullptr;
};

}  // namespace km7::test
