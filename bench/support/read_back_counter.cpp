#include "bench/support/read_back_counter.hpp"

namespace km7::bench {
namespace {

constexpr WORD kBase = 0x1F0;
constexpr std::uint64_t kLeaveCommandCycles = 4;

}  // namespace

void ReadBackCounter::WriteByte(WORD port, BYTE value) {
    // This write is the simulator's next cycle.
    const std::uint64_t cycle = simulator_.PortCycles() + 1;
    if (port == kBase + 2 && (value & 0x7F) == 0x60) {
        sawWriteStep_ = true;
        readBackStart_ = 0;
    } else if (port == kBase + 1 && readBackStart_ == 0 && sawWriteStep_) {
        readBackStart_ = cycle;
    }
    simulator_.WriteByte(port, value);
}

std::uint64_t ReadBackCounter::ReadBackCycles() const {
    if (readBackStart_ == 0) {
        return 0;
    }
    // The leave command's features write (0x03) is not the read-back's start: it comes last.
    return simulator_.PortCycles() - readBackStart_ + 1 - kLeaveCommandCycles;
}

}  // namespace km7::bench
