#include "sim/simulator.hpp"

#include <stdexcept>

#include "platform/heap.hpp"
#include "sim/simulator_state.hpp"

namespace km7::sim {
namespace {

constexpr int kNoChannel = -1;

struct PortTarget {
    int channel;
    int reg;
};

PortTarget Decode(WORD port) {
    switch (port & 0xFFF8) {
        case 0x1F0:
            return {0, port & 7};
        case 0x170:
            return {1, port & 7};
        default:
            break;
    }
    if (port == 0x3F6) {
        return {0, kAltStatus};
    }
    if (port == 0x376) {
        return {1, kAltStatus};
    }
    return {kNoChannel, 0};
}

// A cycle that reaches no register of its width.
[[gnu::cold, gnu::noinline]] void BadCycle(SimContext& context, const char* cycle, WORD port,
                                           const char* why) {
    context.Violate(std::string(cycle) + " of port " + Hex(port, 3) + ", " + why);
}

}  // namespace

Simulator::State::State(SimConfig simConfig)
    : config(std::move(simConfig)),
      context(config.faults),
      channels{IdeChannel(context, config.floatingBus, 1),
               IdeChannel(context, config.floatingBus, 3)} {
    const ChipDescription chip = *DescribeChip(config.chip);
    for (const DriveConfig& driveConfig : config.drives) {
        chips.push_back(std::make_unique<FlashChip>(context, chip,
                                                    config.chip.idsBehindContinuation,
                                                    config.chip.confirmByte, config.flashIn));
        drives.push_back(
            std::make_unique<AtapiDrive>(context, driveConfig, config.guardWord, *chips.back()));
        AtapiDrive* drive = drives.back().get();
        const int position = driveConfig.position;
        byPosition[static_cast<std::size_t>(position)] = drive;
        channels[static_cast<std::size_t>((position - 1) / 2)].Attach((position - 1) % 2, drive);
        if (context.faults.Configured(FaultKind::kInFlashMode)) {
            drive->StartInFlashMode();
            context.faults.Hit(FaultKind::kInFlashMode);
        }
    }
    if (config.recordTrace) {
        context.clock.SetDelayObserver([this](WORD ms) {
            trace.push_back({TraceKind::kDelay, 0, ms});
        });
    }
    heapAllocationsAtStart = HeapAllocationCount();
    for (const Fault& fault : config.faults) {
        if (fault.kind == FaultKind::kAllocFail) {
            HeapInjectFailure(fault.count);
        }
    }
}

AtapiDrive* Simulator::State::DriveAt(int position) {
    return position >= 1 && position <= 4 ? byPosition[static_cast<std::size_t>(position)]
                                          : nullptr;
}

AtapiDrive* Simulator::State::FlashedDrive() {
    AtapiDrive* flashed = drives.empty() ? nullptr : drives.front().get();
    for (const auto& drive : drives) {
        if (drive->FlashEntryCycle() > flashed->FlashEntryCycle()) {
            flashed = drive.get();
        }
    }
    return flashed;
}

Simulator::Simulator(SimConfig config) {
    if (const std::string problem = CheckConfig(config); !problem.empty()) {
        throw std::invalid_argument(problem);
    }
    state_ = std::make_unique<State>(std::move(config));
}

Simulator::~Simulator() {
    if (state_->context.faults.Configured(FaultKind::kAllocFail)) {
        HeapClearFailure();
    }
}

inline IdeChannel* Simulator::State::Cycle(WORD port, bool word, const char* cycle, int& reg) {
    ++context.cycle;
    context.clock.Advance(config.cycleMicros);
    const PortTarget target = Decode(port);
    if (target.channel != kNoChannel && (target.reg == kData) == word) {
        reg = target.reg;
        return &channels[static_cast<std::size_t>(target.channel)];
    }
    BadCycle(context, cycle, port,
             target.channel == kNoChannel ? "on neither IDE channel"
             : word                       ? "which is no data register"
                                          : "the 16-bit data register");
    return nullptr;
}

inline void Simulator::State::Record(TraceKind kind, WORD port, DWORD value) {
    if (config.recordTrace) {
        trace.push_back({kind, port, value});
    }
}

BYTE Simulator::ReadByte(WORD port) {
    State& s = *state_;
    int reg = 0;
    IdeChannel* channel = s.Cycle(port, false, "8-bit read", reg);
    const BYTE value = channel != nullptr ? channel->Read(reg) : s.config.floatingBus;
    s.Record(TraceKind::kRead8, port, value);
    return value;
}

void Simulator::WriteByte(WORD port, BYTE value) {
    State& s = *state_;
    int reg = 0;
    if (IdeChannel* channel = s.Cycle(port, false, "8-bit write", reg)) {
        channel->Write(reg, value);
    }
    s.Record(TraceKind::kWrite8, port, value);
}

WORD Simulator::ReadWord(WORD port) {
    State& s = *state_;
    int reg = 0;
    IdeChannel* channel = s.Cycle(port, true, "16-bit read", reg);
    const WORD value = channel != nullptr
                           ? channel->ReadData()
                           : static_cast<WORD>(s.config.floatingBus | (s.config.floatingBus << 8));
    s.Record(TraceKind::kRead16, port, value);
    return value;
}

void Simulator::WriteWord(WORD port, WORD value) {
    State& s = *state_;
    int reg = 0;
    if (IdeChannel* channel = s.Cycle(port, true, "16-bit write", reg)) {
        channel->WriteData(value);
    }
    s.Record(TraceKind::kWrite16, port, value);
}

VirtualClock& Simulator::Clock() { return state_->context.clock; }

std::span<const BYTE> Simulator::Flash() const {
    AtapiDrive* drive = state_->FlashedDrive();
    return drive != nullptr ? drive->Chip().Contents() : std::span<const BYTE>{};
}

std::span<const BYTE> Simulator::Flash(int position) const {
    AtapiDrive* drive = state_->DriveAt(position);
    return drive != nullptr ? drive->Chip().Contents() : std::span<const BYTE>{};
}

bool Simulator::InFlashMode(int position) const {
    AtapiDrive* drive = state_->DriveAt(position);
    return drive != nullptr && drive->InFlashMode();
}

const std::vector<Violation>& Simulator::Violations() const { return state_->context.violations; }
std::uint64_t Simulator::PortCycles() const { return state_->context.cycle; }
std::uint64_t Simulator::VirtualMicros() const { return state_->context.clock.NowMicros(); }
std::uint64_t Simulator::Erases() const { return state_->context.erases; }
std::uint64_t Simulator::Programs() const { return state_->context.programs; }
std::uint64_t Simulator::IgnoredCommands() const { return state_->context.ignoredCommands; }

std::uint64_t Simulator::FaultHits(FaultKind kind) const {
    if (kind != FaultKind::kAllocFail) {
        return state_->context.faults.Hits(kind);
    }
    // The heap counts the allocations; the fault struck once the Nth has been tried.
    for (const Fault& fault : state_->config.faults) {
        if (fault.kind == kind &&
            HeapAllocationCount() - state_->heapAllocationsAtStart >= fault.count) {
            return 1;
        }
    }
    return 0;
}

const std::vector<TraceEvent>& Simulator::Trace() const { return state_->trace; }

void Simulator::RecordKey() {
    if (state_->config.recordTrace) {
        state_->trace.push_back({TraceKind::kKey});
    }
}

InstallSimulator::InstallSimulator(Simulator& simulator)
    : previousBus_(InstallPortBus(&simulator)), previousClock_(InstallClock(&simulator.Clock())) {}

InstallSimulator::~InstallSimulator() {
    InstallPortBus(previousBus_);
    InstallClock(previousClock_);
}

}  // namespace km7::sim
