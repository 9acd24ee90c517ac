/*
 * Turns the state of a run into text, one key=value line for each fact. The counters come first in
 * a fixed order, then the configured faults, the power cut if there was one, and the violations at
 * the end.
 */
#include <string>

#include "sim/simulator.hpp"
#include "sim/simulator_state.hpp"

namespace km7::sim {
namespace {

void Line(std::string& text, std::string_view key, const std::string& value) {
    text.append(key).append("=").append(value).append("\n");
}

void Line(std::string& text, std::string_view key, std::uint64_t value) {
    Line(text, key, std::to_string(value));
}

}  // namespace

std::string Simulator::Report(int exitStatus) const {
    bool flashModeAtExit = false;
    // One drive still in flash mode is enough to set the flag.
    for (const auto& drive : state_->drives) {
        flashModeAtExit = flashModeAtExit || drive->InFlashMode();
    }
    std::string text;
    Line(text, "exit", std::to_string(exitStatus));
    Line(text, "port_cycles", PortCycles());
    Line(text, "virtual_us", VirtualMicros());
    Line(text, "violations", Violations().size());
    Line(text, "flash_mode_at_exit", flashModeAtExit ? 1 : 0);
    Line(text, "erases", Erases());
    Line(text, "programs", Programs());
    Line(text, "ignored_commands", IgnoredCommands());
    for (int kind = 0; kind < kFaultKindCount; ++kind) {
        const auto fault = static_cast<FaultKind>(kind);
        // A configured fault that never struck still gets its line, with 0, which tells it apart
        // from one not configured.
        if (state_->context.faults.Configured(fault)) {
            Line(text, "fault_" + std::string(FaultName(fault)), FaultHits(fault));
        }
    }
    if (const std::optional<std::uint64_t> cut = PowerCutCycle()) {
        Line(text, "power_cut", *cut);
    }
    // The key repeats, one line for each violation, with the cycle number before the reason.
    for (const Violation& violation : Violations()) {
        Line(text, "violation", std::to_string(violation.cycle) + " " + violation.reason);
    }
    return text;
}

}  // namespace km7::sim
