// A port bus between the program and the simulator that decodes the flash-mode byte access
// and keeps the flash addresses of every read step since the last write step: after an update
// it holds what the program read back once the flash was last changed, in the order read.
#pragma once

#include <vector>

#include "platform/ports.hpp"
#include "platform/types.hpp"

namespace km7::test {

class ReadBackProbe final : public PortBus {
public:
    ReadBackProbe(PortBus& next, WORD base = 0x1F0) : next_(next), base_(base) {}

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override { return next_.ReadWord(port); }
    void WriteWord(WORD port, WORD value) override { next_.WriteWord(port, value); }

    // Addresses of the read steps after the last write step, oldest first.
    const std::vector<DWORD>& ReadsSinceLastWrite() const { return reads_; }
    // Every write step, in all: flash commands, data bytes and page loads.
    std::size_t WriteSteps() const { return writeSteps_; }

private:
    PortBus& next_;
    WORD base_;
    BYTE features_ = 0;
    BYTE high_ = 0, low_ = 0;
    BYTE a16_ = 0;
    BYTE lastCode_ = 0;  // the control code last written to the sector count register
    bool readArmed_ = false;
    std::size_t writeSteps_ = 0;
    std::vector<DWORD> reads_;
};

// 0, 1, 2, ... count - 1 as flash addresses from `start`.
std::vector<DWORD> AddressRange(DWORD start, DWORD count);
// True when `reads` ends with exactly `expected`.
bool EndsWith(const std::vector<DWORD>& reads, const std::vector<DWORD>& expected);

}  // namespace km7::test
