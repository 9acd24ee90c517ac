// The PC loses power at a port cycle: the cycle itself reaches the drive, the program never
// sees its answer, and nothing runs after it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ports.hpp"

namespace km7::simtool {

class PowerCutBus final : public PortBus {
public:
    // `cutPower` runs once cycle `cycle` has been done on `inner`; it ends the process.
    PowerCutBus(PortBus& inner, std::uint64_t cycle, std::function<void()> cutPower);

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;

private:
    void Count();

    PortBus& inner_;
    std::uint64_t cutAt_;
    std::function<void()> cutPower_;
    std::uint64_t cycles_ = 0;
};

}  // namespace km7::simtool
