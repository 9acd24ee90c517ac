// Whole updates in-process, each judged by what every way out must leave behind whatever went
// wrong on the way: the program ended through its exit, its last port cycles are the
// leave-flash-mode command (or it did no port cycle at all), the image file is closed, every image
// bank is released, and the simulator saw no protocol violation.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/types.hpp"
#include "sim/simulator.hpp"
#include "tests/support/test_image.hpp"

namespace km7::test {

class JudgedUpdateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs "km7 ARGS..." on a simulator built from `config` and checks the tidy end, with the
    // leave-flash-mode command on the channel at `leaveBase`, or, without `leaveSent`, the
    // look at the device that it did not pass (packet signature or flash-mode status) and no
    // vendor command after it; a run that did no port
    // cycle at all (an image the check refused) ends with none of them. The exit status, or -1
    // when the program returned instead of ending. `between`, when given, builds a bus that
    // sits between the program and the simulator.
    using BusBetween = std::function<std::unique_ptr<PortBus>(PortBus& simulator)>;
    int Run(sim::SimConfig config, const std::vector<std::string>& args, WORD leaveBase = 0x1F0,
            bool leaveSent = true, const BusBetween& between = {});

    sim::Simulator& Sim() { return *sim_; }

    // The error message of row 22, from column 22, without the blanks behind it.
    static std::string ErrorMessage();
    // The closing lines of a finished update, with the checksum of the image, and no error.
    static void ExpectFinished(WORD checksum);
    // Status 0 with the closing lines, or the status with its message.
    static void ExpectEnding(int status, int expectedStatus, const std::string& message,
                             WORD checksum);

private:
    std::unique_ptr<sim::Simulator> sim_;
};

inline constexpr std::size_t kWindowBytes = 0x10000;

// `windows` windows with the identity of the simulator's default drive in the first.
TestImage DriveImage(int windows);

// `old` with the first `windows` 64 KB windows of `image` over it.
std::vector<BYTE> WindowsOver(std::span<const BYTE> old, std::span<const BYTE> image, int windows);
// Equal contents, else the first differing address and how many bytes differ.
::testing::AssertionResult SameFlash(std::span<const BYTE> actual, std::span<const BYTE> expected);

}  // namespace km7::test
