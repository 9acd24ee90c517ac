/*
 * Plays the chip in memory: accesses are written down as lines of text, and answers come from an
 * endless toggle, a script or the stored bytes. Reads and polls share one answer routine, which
 * remembers the last address and byte for the calls that build on them.
 */
#include "tests/flash/memory_bus.hpp"

#include <cstdio>
#include <string>

namespace km7::test {

MemoryBus::MemoryBus(VirtualClock& clock) : clock_(clock) {
    // Delays join the same list, in order with the cycles. The callback holds a pointer to this
    // object, so the bus must outlive any delay on that clock.
    clock_.SetDelayObserver([this](WORD ms) { cycles_.push_back("delay " + std::to_string(ms)); });
}

void MemoryBus::Script(std::vector<BYTE> answers) {
    script_.insert(script_.end(), answers.begin(), answers.end());
}

BYTE MemoryBus::Answer(DWORD dAddr) {
    lastAddr_ = dAddr;
    // Toggling wins over a waiting script: from 0x00 the answers run 0x40, 0x00, 0x40.
    if (toggleForever_) {
        lastAnswer_ ^= 0x40;
    } else if (!script_.empty()) {
        lastAnswer_ = script_.front();
        script_.pop_front();
    } else {
        lastAnswer_ = bytes_[dAddr];
    }
    return lastAnswer_;
}

bool MemoryBus::Fails() {
    clock_.Advance(1);
    ++dataCycles_;
    // With failFrom_ at 3, cycles 1 and 2 pass and the rest fail; 0 turns failing off.
    return failFrom_ != 0 && dataCycles_ >= failFrom_;
}

void MemoryBus::Record(const char* kind, DWORD dAddr, int value) {
    char line[32];
    if (value < 0) {
        std::snprintf(line, sizeof line, "%s %04X", kind, dAddr);
    } else {
        std::snprintf(line, sizeof line, "%s %04X %02X", kind, dAddr, value);
    }
    cycles_.push_back(line);
}

void MemoryBus::SelectBlock(DWORD dAddr) { Record("select", dAddr, -1); }

BYTE MemoryBus::fgReadByte(DWORD dAddr, BYTE* pbData) {
    if (Fails()) {
        Record("failed read", dAddr, -1);
        return 0;
    }
    *pbData = Answer(dAddr);
    Record("read", dAddr, *pbData);
    return 1;
}

BYTE MemoryBus::fgWriteByte(DWORD dAddr, BYTE bData) {
    if (Fails()) {
        Record("failed write", dAddr, -1);
        return 0;
    }
    // bytes_ stays as it is, so command writes do not alter the contents.
    Record("write", dAddr, bData);
    return 1;
}

BYTE MemoryBus::bReadAgain(DWORD dAddr) {
    clock_.Advance(1);
    const BYTE bData = Answer(dAddr);
    Record("again", dAddr, bData);
    return bData;
}

BYTE MemoryBus::bProgramByte(DWORD dAddr, BYTE bData, BYTE fgStatusRead) {
    clock_.Advance(1);
    Record(fgStatusRead ? "program+status" : "program", dAddr, bData);
    // Stored before the poll, so without a script or toggling the first poll already answers the
    // finished byte.
    bytes_[dAddr] = bData;
    const BYTE bStatus = Answer(dAddr);
    Record("poll", dAddr, bStatus);
    return bStatus;
}

BYTE MemoryBus::bPollByte(DWORD dAddr) {
    clock_.Advance(1);
    const BYTE bData = Answer(dAddr);
    Record("poll", dAddr, bData);
    return bData;
}

BYTE MemoryBus::bHeldByte() {
    clock_.Advance(1);
    const BYTE bData = Answer(lastAddr_);
    char line[16];
    std::snprintf(line, sizeof line, "held %02X", bData);
    cycles_.push_back(line);
    return bData;
}

}  // namespace km7::test
