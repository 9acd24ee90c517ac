/*
 * Does each cycle on the inner bus first and counts it afterwards, so the chosen cycle is complete
 * when the power goes but its value is not returned.
 */
#include "tools/km7_sim/power_cut_bus.hpp"

#include <cstdlib>
#include <utility>

namespace km7::simtool {

PowerCutBus::PowerCutBus(PortBus& inner, std::uint64_t cycle, std::function<void()> cutPower)
    : inner_(inner), cutAt_(cycle), cutPower_(std::move(cutPower)) {}

void PowerCutBus::Count() {
    // Counts from 1, reads and writes together, a word access as one cycle.
    if (++cycles_ == cutAt_) {
        cutPower_();
        std::abort();  // a power cut that returned would let the program run on
    }
}

BYTE PowerCutBus::ReadByte(WORD port) {
    const BYTE value = inner_.ReadByte(port);
    Count();
    return value;
}

void PowerCutBus::WriteByte(WORD port, BYTE value) {
    inner_.WriteByte(port, value);
    Count();
}

WORD PowerCutBus::ReadWord(WORD port) {
    const WORD value = inner_.ReadWord(port);
    Count();
    return value;
}

void PowerCutBus::WriteWord(WORD port, WORD value) {
    inner_.WriteWord(port, value);
    Count();
}

}  // namespace km7::simtool
