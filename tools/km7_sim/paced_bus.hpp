// For watching: holds the simulated drive back so that its virtual time never runs ahead of
// real time. Delays and chip busy times then take as long as on the real drive.
#pragma once

#include <cstdint>

#include "platform/clock.hpp"
#include "platform/ports.hpp"

namespace km7::simtool {

class PacedBus final : public PortBus {
public:
    // `speed`: virtual seconds that may pass per real second.
    PacedBus(PortBus& inner, Clock& virtualClock, double speed);

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;

private:
    void Pace();

    PortBus& inner_;
    Clock& virtualClock_;
    double speed_;
    RealClock realClock_;
    std::uint64_t realStart_;
    std::uint64_t virtualStart_;
    unsigned cycles_ = 0;
};

}  // namespace km7::simtool
