// Start-of-run state for the user interface's in-process tests: a fresh console, a recording bus
// and a virtual clock, and the exit handler that throws.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/heap.hpp"
#include "platform/recording_bus.hpp"
#include "tests/support/exit_capture.hpp"
#include "ui/command_line.hpp"

namespace km7::test {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConsole();
        HeapClearFailure();
        previousBus_ = InstallPortBus(&bus_);
        previousClock_ = InstallClock(&clock_);
        bus_.RecordDelays(clock_);
    }
    void TearDown() override {
        InstallPortBus(previousBus_);
        InstallClock(previousClock_);
    }

    // The characters of columns [x, x + length) of row y.
    static std::string Text(int x, int y, int length) {
        return Screen().RowText(y).substr(static_cast<std::size_t>(x - 1),
                                          static_cast<std::size_t>(length));
    }

    // True when every cell of the span has these colours.
    static ::testing::AssertionResult Colours(int x, int y, int length, int fg, int bg) {
        for (int col = x; col < x + length; ++col) {
            const Cell& cell = Screen().At(col, y);
            if (cell.fg != fg || cell.bg != bg) {
                return ::testing::AssertionFailure()
                       << "cell " << col << "," << y << " is " << int(cell.fg) << " on "
                       << int(cell.bg) << ", expected " << fg << " on " << bg;
            }
        }
        return ::testing::AssertionSuccess();
    }

    RecordingBus bus_;
    VirtualClock clock_;

private:
    PortBus* previousBus_ = nullptr;
    Clock* previousClock_ = nullptr;
};

// ParseCommandLine on "km7 ARGS...".
inline CommandRequest Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "km7");
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace km7::test
