// One line of the port trace: "W8 1F2 88", "R8 1F7 70", "W16 1F0 0012", "D 1000", "K".
#pragma once

#include <string>

#include "platform/types.hpp"

namespace km7 {

enum class TraceKind { kRead8, kWrite8, kRead16, kWrite16, kDelay, kKey };

struct TraceEvent {
    TraceKind kind;
    WORD port = 0;    // unused for delays and keys
    DWORD value = 0;  // byte, word, or delay milliseconds

    bool operator==(const TraceEvent&) const = default;
};

std::string FormatTraceEvent(const TraceEvent& event);

}  // namespace km7
