// A port bus between the program and the simulator that keeps only the last few cycles: how a
// run ended on the bus, without the memory of a whole trace (an 8-window update is millions of
// cycles).
#pragma once

#include <cstddef>
#include <deque>

#include "platform/ports.hpp"
#include "platform/trace_format.hpp"

namespace km7::test {

class TailBus final : public PortBus {
public:
    TailBus(PortBus& next, std::size_t keep) : next_(next), keep_(keep) {}

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;

    // The kept cycles, oldest first.
    const std::deque<TraceEvent>& Last() const { return last_; }

private:
    void Keep(TraceKind kind, WORD port, DWORD value);

    PortBus& next_;
    std::size_t keep_;
    std::deque<TraceEvent> last_;
};

}  // namespace km7::test
