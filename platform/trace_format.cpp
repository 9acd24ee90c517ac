/*
 * Turns one port event into its trace line, choosing letter and number width by the event's kind.
 */
#include "platform/trace_format.hpp"

#include <cstdio>

namespace km7 {

std::string FormatTraceEvent(const TraceEvent& event) {
    // The longest line a value can give is a 16-bit write with a full DWORD, "W16 FFFF FFFFFFFF":
    // 17 characters and the ending zero fit.
    char line[32];
    switch (event.kind) {
        case TraceKind::kRead8:
            // The port has no leading zeros, the value is padded: 5 from port 1F7 gives "R8 1F7
            // 05".
            std::snprintf(line, sizeof line, "R8 %X %02X", event.port, event.value);
            break;
        case TraceKind::kWrite8:
            std::snprintf(line, sizeof line, "W8 %X %02X", event.port, event.value);
            break;
        case TraceKind::kRead16:
            std::snprintf(line, sizeof line, "R16 %X %04X", event.port, event.value);
            break;
        case TraceKind::kWrite16:
            std::snprintf(line, sizeof line, "W16 %X %04X", event.port, event.value);
            break;
        case TraceKind::kDelay:
            std::snprintf(line, sizeof line, "D %u", event.value);
            break;
        case TraceKind::kKey:
            std::snprintf(line, sizeof line, "K");
            break;
    }
    return line;
}

}  // namespace km7
