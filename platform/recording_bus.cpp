/*
 * Answers reads from prepared values and appends each cycle to one event list, which TraceLines
 * turns into text. Writes are only recorded: they do not change what a later read returns. Scripts
 * are consumed as they are read, and clearing the events leaves the remaining values in place.
 */
#include "platform/recording_bus.hpp"

namespace km7 {

WORD RecordingBus::Answer(WORD port, bool word) {
    auto script = scripts_.find(port);
    // A script that has run out stays in the map as an empty queue, so it must be tested before
    // front().
    if (script != scripts_.end() && !script->second.empty()) {
        WORD value = script->second.front();
        script->second.pop_front();
        return value;
    }
    if (responder_) {
        return responder_(port, word);
    }
    return defaultValue_;
}

BYTE RecordingBus::ReadByte(WORD port) {
    // A byte read keeps the low byte: a scripted 0x1234 is returned and recorded as 0x34.
    auto value = static_cast<BYTE>(Answer(port, false));
    events_.push_back({TraceKind::kRead8, port, value});
    return value;
}

void RecordingBus::WriteByte(WORD port, BYTE value) {
    events_.push_back({TraceKind::kWrite8, port, value});
}

WORD RecordingBus::ReadWord(WORD port) {
    WORD value = Answer(port, true);
    events_.push_back({TraceKind::kRead16, port, value});
    return value;
}

void RecordingBus::WriteWord(WORD port, WORD value) {
    events_.push_back({TraceKind::kWrite16, port, value});
}

void RecordingBus::Script(WORD port, std::initializer_list<WORD> values) {
    auto& script = scripts_[port];
    script.insert(script.end(), values.begin(), values.end());
}

void RecordingBus::ScriptRepeated(WORD port, WORD value, int count) {
    auto& script = scripts_[port];
    script.insert(script.end(), static_cast<std::size_t>(count), value);
}

void RecordingBus::RecordDelays(VirtualClock& clock) {
    // The callback holds this bus's address, so the bus must outlive its use by the clock.
    clock.SetDelayObserver([this](WORD ms) { events_.push_back({TraceKind::kDelay, 0, ms}); });
}

std::vector<std::string> RecordingBus::TraceLines() const {
    std::vector<std::string> lines;
    lines.reserve(events_.size());
    for (const auto& event : events_) {
        lines.push_back(FormatTraceEvent(event));
    }
    return lines;
}

}  // namespace km7
