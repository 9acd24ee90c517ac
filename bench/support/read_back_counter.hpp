// A port bus between the program and the simulator that counts the cycles of the read-back:
// from the first features-register write after the last flash write step (the read-back sets
// A19-A17 for its first window) to the end of the run, less the four cycles of the
// leave-flash-mode command. The simulator counts the cycles; this bus only marks where the
// read-back starts.
#pragma once

#include <cstdint>

#include "platform/ports.hpp"
#include "sim/simulator.hpp"

namespace km7::bench {

class ReadBackCounter final : public PortBus {
public:
    explicit ReadBackCounter(sim::Simulator& simulator) : simulator_(simulator) {}

    BYTE ReadByte(WORD port) override { return simulator_.ReadByte(port); }
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override { return simulator_.ReadWord(port); }
    void WriteWord(WORD port, WORD value) override { simulator_.WriteWord(port, value); }

    std::uint64_t ReadBackCycles() const;

private:
    sim::Simulator& simulator_;
    bool sawWriteStep_ = false;
    std::uint64_t readBackStart_ = 0;  // the read-back's first cycle, counted from 1; 0 until then
};

}  // namespace km7::bench
