/*
 * Forwards each port access to the next bus and records it after that call returns, so a read is
 * kept with the value it gave.
 */
#include "tests/reliability/tail_bus.hpp"

namespace km7::test {

void TailBus::Keep(TraceKind kind, WORD port, DWORD value) {
    // Making room before the push keeps the deque from growing past keep_ entries.
    if (last_.size() == keep_) {
        last_.pop_front();
    }
    last_.push_back({kind, port, value});
}

BYTE TailBus::ReadByte(WORD port) {
    const BYTE value = next_.ReadByte(port);
    Keep(TraceKind::kRead8, port, value);
    return value;
}

void TailBus::WriteByte(WORD port, BYTE value) {
    next_.WriteByte(port, value);
    Keep(TraceKind::kWrite8, port, value);
}

WORD TailBus::ReadWord(WORD port) {
    const WORD value = next_.ReadWord(port);
    Keep(TraceKind::kRead16, port, value);
    return value;
}

void TailBus::WriteWord(WORD port, WORD value) {
    next_.WriteWord(port, value);
    Keep(TraceKind::kWrite16, port, value);
}

}  // namespace km7::test
