// A port bus between the program and the simulator that follows the flash-mode register
// protocol as the description gives it (the address in the features and cylinder registers
// and in bit 7 of the control codes; read, poll, write and program steps) and keeps what the
// program did with the chip: each byte a read step brought and each write cycle sent, with
// the number of the port cycle. Nothing but those is kept, so a run of millions of cycles
// needs no trace.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ports.hpp"

namespace km7::test {

struct FlashAccess {
    std::uint64_t cycle;  // the port cycle that completed it, from 1
    DWORD address;
    BYTE data;
};

class FlashStepBus final : public PortBus {
public:
    explicit FlashStepBus(WORD base = 0x1F0) : base_(base) {}

    // Put between the program and the bus installed now; Detach puts that one back.
    void Attach();
    void Detach();

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;

    // Read steps in flash mode (poll steps are not reads of data).
    const std::vector<FlashAccess>& Reads() const { return reads_; }
    // Write cycles to the chip in flash mode: write steps and program steps.
    const std::vector<FlashAccess>& Writes() const { return writes_; }
    std::uint64_t Cycles() const { return cycles_; }

private:
    DWORD Address() const;
    void Code(BYTE value);

    WORD base_;
    PortBus* next_ = nullptr;
    std::uint64_t cycles_ = 0;
    bool flashMode_ = false;
    BYTE features_ = 0, cylinderLow_ = 0, cylinderHigh_ = 0, a16_ = 0, data_ = 0;
    std::vector<BYTE> codes_;  // the codes of the step begun, bit 7 cleared
    bool readPending_ = false;
    std::vector<FlashAccess> reads_;
    std::vector<FlashAccess> writes_;
};

}  // namespace km7::test
