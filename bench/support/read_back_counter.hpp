// A port bus between the program and the simulator that counts the cycles of the read-back:
// from the first features-register write after the last flash write step (the read-back sets
// A19-A17 for its first window) to the end of the run, less the four cycles of the
// leave-flash-mode command.
#pragma once

#include <cstdint>

#include "platform/ports.hpp"

namespace km7::bench {

class ReadBackCounter final : public PortBus {
public:
    explicit ReadBackCounter(PortBus& next) : next_(next) {}

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;

    std::uint64_t ReadBackCycles() const;

private:
    void Count() { ++cycles_; }

    PortBus& next_;
    std::uint64_t cycles_ = 0;
    std::uint64_t lastWriteStep_ = 0;
    std::uint64_t readBackStart_ = 0;  // 0 until the read-back's first cycle
};

}  // namespace km7::bench
