// A port bus between the program and the simulator that follows the flash-mode register
// protocol as the description gives it (the address in the features and cylinder registers
// and in bit 7 of the control codes; read, poll, write and program steps) and keeps what the
// program did with the chip. Always: the addresses of the read steps since the last write to
// the chip, which after an update is what it read back once the flash last changed. On
// request also every byte a read step brought and every write cycle sent, with the number of
// the port cycle; a run of millions of cycles needs no trace for either.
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
    explicit FlashStepBus(bool keepEveryStep = false, WORD base = 0x1F0)
        : keepEveryStep_(keepEveryStep), base_(base) {}

    // Put between the program and the bus installed now; Detach puts that one back.
    void Attach();
    void Detach();

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;

    // Addresses of the read steps after the last write cycle, oldest first.
    const std::vector<DWORD>& ReadsSinceLastWrite() const { return readsSinceWrite_; }
    // With every step kept: the read steps (poll steps are not reads of data), and the write
    // cycles to the chip (write steps and program steps).
    const std::vector<FlashAccess>& Reads() const { return reads_; }
    const std::vector<FlashAccess>& Writes() const { return writes_; }

private:
    DWORD Address() const;
    void Code(BYTE value);
    void WriteCycle();

    bool keepEveryStep_;
    WORD base_;
    PortBus* next_ = nullptr;
    std::uint64_t cycles_ = 0;
    BYTE features_ = 0, cylinderLow_ = 0, cylinderHigh_ = 0, a16_ = 0, data_ = 0;
    std::vector<BYTE> codes_;  // the codes of the step begun, bit 7 cleared
    bool readPending_ = false;
    std::vector<DWORD> readsSinceWrite_;
    std::vector<FlashAccess> reads_;
    std::vector<FlashAccess> writes_;
};

// 0, 1, 2, ... count - 1 as flash addresses from `start`.
std::vector<DWORD> AddressRange(DWORD start, DWORD count);
// True when `reads` ends with exactly `expected`.
bool EndsWith(const std::vector<DWORD>& reads, const std::vector<DWORD>& expected);

}  // namespace km7::test
