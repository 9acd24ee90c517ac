// A chip model for the flash algorithms alone, in place of the drive: no registers, no
// simulator. It holds the chip's bytes, writes down every byte cycle the algorithms make as one
// line, and answers reads from a script before it answers from its bytes. Each cycle, a failed
// one too, costs one microsecond of the virtual clock it is given, so bounded waits run out as
// on a chip.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "flash/flash_bus.hpp"
#include "platform/clock.hpp"
#include "platform/types.hpp"

namespace km7::test {

class MemoryBus final : public FlashBus {
public:
    explicit MemoryBus(VirtualClock& clock);

    // The next answers of reads, polls and held bytes, in order, before the chip's bytes.
    void Script(std::vector<BYTE> answers);
    // Every answer from now on flips bit 6 from the one before, as a chip that never finishes.
    void ToggleForever() { toggleForever_ = true; }
    // From the nth read or write cycle on (counted from 1), the drive is never ready for one.
    void FailCyclesFrom(int n) { failFrom_ = n; }
    BYTE& At(DWORD dAddr) { return bytes_[dAddr]; }

    // "select 30000", "write 5555 AA", "read 0000 7F", "program 0100 12" (with "+status" where
    // a status read comes first), "poll 0100 52", "again FFFF 5A", "held 5A", "delay 5".
    const std::vector<std::string>& Cycles() const { return cycles_; }

    void SelectBlock(DWORD dAddr) override;
    BYTE fgReadByte(DWORD dAddr, BYTE* pbData) override;
    BYTE fgWriteByte(DWORD dAddr, BYTE bData) override;
    BYTE bReadAgain(DWORD dAddr) override;
    BYTE bProgramByte(DWORD dAddr, BYTE bData, BYTE fgStatusRead) override;
    BYTE bPollByte(DWORD dAddr) override;
    BYTE bHeldByte() override;

private:
    BYTE Answer(DWORD dAddr);
    bool Fails();
    void Record(const char* kind, DWORD dAddr, int value);

    VirtualClock& clock_;
    std::vector<BYTE> bytes_ = std::vector<BYTE>(0x100000, 0xFF);
    std::deque<BYTE> script_;
    std::vector<std::string> cycles_;
    DWORD lastAddr_ = 0;
    BYTE lastAnswer_ = 0;
    bool toggleForever_ = false;
    int failFrom_ = 0;
    int dataCycles_ = 0;
};

}  // namespace km7::test
