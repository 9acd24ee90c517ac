/*
 * Passes port cycles on to another bus and, at every 64th, sleeps if virtual time divided by the
 * speed is ahead of real time. Both are measured from construction, so a sleep of the wrong length
 * is made up at a later check.
 */
#include "tools/km7_sim/paced_bus.hpp"

#include <time.h>

namespace km7::simtool {

PacedBus::PacedBus(PortBus& inner, Clock& virtualClock, double speed)
    : inner_(inner),
      virtualClock_(virtualClock),
      speed_(speed),
      realStart_(realClock_.NowMicros()),
      virtualStart_(virtualClock.NowMicros()) {}

void PacedBus::Pace() {
    // Checking the time on every cycle would cost more than the cycle itself.
    if (++cycles_ % 64 != 0) {
        return;
    }
    auto virtualElapsed = static_cast<std::uint64_t>(
        static_cast<double>(virtualClock_.NowMicros() - virtualStart_) / speed_);
    std::uint64_t realElapsed = realClock_.NowMicros() - realStart_;
    if (virtualElapsed > realElapsed) {
        // At speed 2, 3,000,000 virtual microseconds may take 1,500,000 real ones; if 200,000 have
        // passed, the pause is 1 s and 300,000,000 ns.
        std::uint64_t ahead = virtualElapsed - realElapsed;
        timespec pause{static_cast<time_t>(ahead / 1000000u),
                       static_cast<long>(ahead % 1000000u) * 1000L};
        nanosleep(&pause, nullptr);
    }
}

BYTE PacedBus::ReadByte(WORD port) {
    Pace();
    return inner_.ReadByte(port);
}

void PacedBus::WriteByte(WORD port, BYTE value) {
    Pace();
    inner_.WriteByte(port, value);
}

WORD PacedBus::ReadWord(WORD port) {
    Pace();
    return inner_.ReadWord(port);
}

void PacedBus::WriteWord(WORD port, WORD value) {
    Pace();
    inner_.WriteWord(port, value);
}

}  // namespace km7::simtool
