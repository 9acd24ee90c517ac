#include "bench/support/read_back_counter.hpp"

namespace km7::bench {
namespace {

constexpr WORD kBase = 0x1F0;
constexpr std::uint64_t kLeaveCommandCycles = 4;

}  // namespace

BYTE ReadBackCounter::ReadByte(WORD port) {
    Count();
    return next_.ReadByte(port);
}

void ReadBackCounter::WriteByte(WORD port, BYTE value) {
    Count();
    if (port == kBase + 2 && (value & 0x7F) == 0x60) {
        lastWriteStep_ = cycles_;
        readBackStart_ = 0;
    } else if (port == kBase + 1 && readBackStart_ == 0 && lastWriteStep_ != 0) {
        readBackStart_ = cycles_;
    }
    next_.WriteByte(port, value);
}

WORD ReadBackCounter::ReadWord(WORD port) {
    Count();
    return next_.ReadWord(port);
}

void ReadBackCounter::WriteWord(WORD port, WORD value) {
    Count();
    next_.WriteWord(port, value);
}

std::uint64_t ReadBackCounter::ReadBackCycles() const {
    if (readBackStart_ == 0) {
        return 0;
    }
    // The leave command's features write (0x03) is not the read-back's start: it comes last.
    return cycles_ - readBackStart_ + 1 - kLeaveCommandCycles;
}

}  // namespace km7::bench
