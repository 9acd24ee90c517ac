// A scripted, recording port bus for unit tests where the exact cycle order is the behaviour.
// Every cycle (and every delay, once attached to a virtual clock) is recorded in order. Reads
// are answered from per-port scripts first, then by the responder, then by the default value.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/ports.hpp"
#include "platform/trace_format.hpp"

namespace km7 {

class RecordingBus final : public PortBus {
public:
    using Responder = std::function<WORD(WORD port, bool word)>;

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;

    // Values returned, in order, by the next reads of `port` (byte or word).
    void Script(WORD port, std::initializer_list<WORD> values);
    void ScriptRepeated(WORD port, WORD value, int count);
    void SetResponder(Responder responder) { responder_ = std::move(responder); }
    void SetDefault(WORD value) { defaultValue_ = value; }

    // Records the delays of `clock` into the same event list.
    void RecordDelays(VirtualClock& clock);

    const std::vector<TraceEvent>& Events() const { return events_; }
    std::vector<std::string> TraceLines() const;
    void Clear() { events_.clear(); }

private:
    WORD Answer(WORD port, bool word);

    std::vector<TraceEvent> events_;
    std::map<WORD, std::deque<WORD>> scripts_;
    Responder responder_;
    WORD defaultValue_ = 0xFF;
};

}  // namespace km7
