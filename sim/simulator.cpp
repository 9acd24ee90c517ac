/*
 * Builds the simulated machine from a checked configuration and runs the program's port cycles
 * against it. A cycle first advances the counter and the virtual clock, then its port is routed to
 * a channel register, and the channel answers; a port without a fitting register becomes a
 * violation instead of an exception. While a trace or an observer is present, cycles take a second
 * path that runs the same cycle and then reports it. That choice is made once, during
 * construction. The remaining methods read results out of the shared context, the drives and the
 * chips.
 */
#include "sim/simulator.hpp"

#include <stdexcept>

#include "platform/heap.hpp"
#include "sim/flash_mode_decoder.hpp"
#include "sim/simulator_state.hpp"

namespace km7::sim {
namespace {

// The channel that a routed port reaches, chosen between the two rather than indexed, so
// that each channel's register path works on an address known in advance (indexed, the
// 512 KB update runs 9 % more instructions).
IdeChannel& ChannelOf(std::array<IdeChannel, 2>& channels, const PortTarget& target) {
    return target.channel == 0 ? channels[0] : channels[1];
}

// A cycle that reaches no register of its width.
[[gnu::cold, gnu::noinline]] void BadCycle(SimContext& context, const PortRoutes& routes,
                                           const char* cycle, WORD port, bool word) {
    const bool onChannel = routes[port].channel >= 0;
    // A byte cycle gets here from a channel port only by hitting the data register, a word cycle
    // by hitting any other register, so the width alone settles the reason.
    const char* why = !onChannel ? "on neither IDE channel"
                      : word     ? "which is no data register"
                                 : "the 16-bit data register";
    context.Violate(std::string(cycle) + " of port " + Hex(port, 3) + ", " + why);
}

}  // namespace

// Members initialise in the order they are declared, so config must stay ahead of routes, context
// and channels: they are built from the member, because the parameter has been moved from by then.
Simulator::State::State(SimConfig simConfig)
    : config(std::move(simConfig)),
      routes(config.channelMap),
      context(config.faults, config.observer),
      channels{IdeChannel(context, config.floatingBus, 1),
               IdeChannel(context, config.floatingBus, 3)} {
    // Dereferenced without a test: the Simulator constructor runs CheckConfig first, which rejects
    // a row outside the chip table.
    const ChipDescription chip = *DescribeChip(config.chip);
    for (const DriveConfig& driveConfig : config.drives) {
        // The drive is handed a reference to its chip. Holding chips by pointer keeps that
        // reference valid when the vector grows for the next drive.
        chips.push_back(std::make_unique<FlashChip>(context, chip,
                                                    config.chip.idsBehindContinuation,
                                                    config.chip.confirmByte, config.flashIn));
        drives.push_back(
            std::make_unique<AtapiDrive>(context, driveConfig, config.guardWord, *chips.back()));
        AtapiDrive* drive = drives.back().get();
        const int position = driveConfig.position;
        byPosition[static_cast<std::size_t>(position)] = drive;
        // Positions count from 1 across both channels: position 3 gives channel (3 - 1) / 2 = 1
        // and slot (3 - 1) % 2 = 0, the secondary master.
        channels[static_cast<std::size_t>((position - 1) / 2)].Attach((position - 1) % 2, drive);
        if (context.faults.Configured(FaultKind::kInFlashMode) && !driveConfig.ataDisk) {
            drive->StartInFlashMode();
            context.faults.Hit(FaultKind::kInFlashMode);
        }
    }
    if (config.recordTrace) {
        traceSink = config.traceSink != nullptr ? config.traceSink : &memoryTrace;
        // Delays pass through the clock rather than a port, so the clock has to report them for
        // the trace. The callback keeps this pointer, one more reason the state must not move.
        context.clock.SetDelayObserver([this](WORD ms) {
            traceSink->Record({TraceKind::kDelay, 0, ms});
        });
    }
    // Must follow the choice of the trace sink. Bus() relies on this value staying as it is once a
    // bus has been handed out.
    observed = traceSink != nullptr || config.observer != nullptr;
    // Taken after the chips and drives are built, so that the simulator's own allocations do not
    // count towards the failure that FaultHits looks for.
    heapAllocationsAtStart = HeapAllocationCount();
    for (const Fault& fault : config.faults) {
        if (fault.kind == FaultKind::kAllocFail) {
            HeapInjectFailure(fault.count);
        }
    }
}

// Slot 0 of byPosition stays unused, so positions index it directly; a position out of range gets
// the same null as an empty slot.
AtapiDrive* Simulator::State::DriveAt(int position) {
    return position >= 1 && position <= 4 ? byPosition[static_cast<std::size_t>(position)]
                                          : nullptr;
}

AtapiDrive* Simulator::State::FlashedDrive() {
    AtapiDrive* flashed = drives.empty() ? nullptr : drives.front().get();
    for (const auto& drive : drives) {
        // The strict comparison keeps the earlier configured drive on a tie. Without drives the
        // loop body never runs, so the null start value is not dereferenced.
        if (drive->FlashEntryCycle() > flashed->FlashEntryCycle()) {
            flashed = drive.get();
        }
    }
    return flashed;
}

// The check comes before the move and before any state exists, so a bad configuration throws
// without leaving an injected heap failure behind.
Simulator::Simulator(SimConfig config) {
    CheckConfig(config);
    state_ = std::make_unique<State>(std::move(config));
}

// The injected failure belongs to the heap, not to this object, and would otherwise outlast the
// simulator.
Simulator::~Simulator() {
    if (state_->context.faults.Configured(FaultKind::kAllocFail)) {
        HeapClearFailure();
    }
}

// The four cycles, each once without the trace (inline into the bus functions, so that the
// common cycle needs no stack frame) and once with it.
inline BYTE Simulator::State::ReadByte(WORD port) {
    // Counting comes before routing, so a bad cycle also costs time and its violation carries its
    // own number, the first cycle being 1.
    BeginCycle();
    const PortTarget target = routes[port];
    if (target.reg < kFeatures) [[unlikely]] {  // no register, or the 16-bit one
        return BadRead(port);
    }
    return ChannelOf(channels, target).Read(target.reg);
}

inline void Simulator::State::WriteByte(WORD port, BYTE value) {
    BeginCycle();
    const PortTarget target = routes[port];
    if (target.reg < kFeatures) [[unlikely]] {  // no register, or the 16-bit one
        BadCycle(context, routes, "8-bit write", port, false);
        return;
    }
    ChannelOf(channels, target).Write(target.reg, value);
}

inline WORD Simulator::State::ReadWord(WORD port) {
    BeginCycle();
    const PortTarget target = routes[port];
    if (target.reg != kData) [[unlikely]] {
        BadCycle(context, routes, "16-bit read", port, true);
        // Both halves of the word float alike: 0xFF reads as 0xFFFF, 0x7F as 0x7F7F.
        return static_cast<WORD>(config.floatingBus | (config.floatingBus << 8));
    }
    return ChannelOf(channels, target).ReadData();
}

inline void Simulator::State::WriteWord(WORD port, WORD value) {
    BeginCycle();
    const PortTarget target = routes[port];
    if (target.reg != kData) [[unlikely]] {
        BadCycle(context, routes, "16-bit write", port, true);
        return;
    }
    ChannelOf(channels, target).WriteData(value);
}

inline void Simulator::State::BeginCycle() {
    ++context.cycle;
    context.clock.Advance(config.cycleMicros);
}

BYTE Simulator::State::BadRead(WORD port) {
    BadCycle(context, routes, "8-bit read", port, false);
    return config.floatingBus;
}

BYTE Simulator::State::ObservedReadByte(WORD port) {
    const BYTE value = ReadByte(port);
    Observe({TraceKind::kRead8, port, value});
    return value;
}

// The write runs before it is observed, so the drive has already acted on the value when Observe
// asks it about a fetch.
void Simulator::State::ObservedWriteByte(WORD port, BYTE value) {
    WriteByte(port, value);
    Observe({TraceKind::kWrite8, port, value});
}

WORD Simulator::State::ObservedReadWord(WORD port) {
    const WORD value = ReadWord(port);
    Observe({TraceKind::kRead16, port, value});
    return value;
}

void Simulator::State::ObservedWriteWord(WORD port, WORD value) {
    WriteWord(port, value);
    Observe({TraceKind::kWrite16, port, value});
}

// The trace gets every event passed in, while the observer is concerned only with byte writes that
// reach a channel.
void Simulator::State::Observe(const TraceEvent& event) {
    if (traceSink != nullptr) {
        traceSink->Record(event);
    }
    if (config.observer == nullptr || event.kind != TraceKind::kWrite8) {
        return;
    }
    const PortTarget target = routes[event.port];
    // A port on neither channel has a negative channel number, which must not index the array
    // below.
    if (target.channel < 0) {
        return;
    }
    AtapiDrive* selected = channels[static_cast<std::size_t>(target.channel)].Selected();
    // Bit 7 is masked off before the sector count value is looked up, so 0x85 is classed like
    // 0x05. An empty slot has no drive to tell.
    if (target.reg == kFeatures) {
        config.observer->FeaturesWritten(target.channel);
    } else if (target.reg == kSectorCount &&
               flash_steps::kCodeClasses[event.value & 0x7F] == flash_steps::kFetchCode &&
               selected != nullptr) {
        // The code that ends a read or poll step: the chip's byte is latched.
        selected->ObserveFetch();
    }
}

// Gives the same result as the bus from Bus(), for callers that hold the simulator itself; the
// test picks the path on each call.
BYTE Simulator::ReadByte(WORD port) {
    State& s = *state_;
    if (s.observed) [[unlikely]] {
        return s.ObservedReadByte(port);
    }
    return s.ReadByte(port);
}

void Simulator::WriteByte(WORD port, BYTE value) {
    State& s = *state_;
    if (s.observed) [[unlikely]] {
        s.ObservedWriteByte(port, value);
        return;
    }
    s.WriteByte(port, value);
}

WORD Simulator::ReadWord(WORD port) {
    State& s = *state_;
    if (s.observed) [[unlikely]] {
        return s.ObservedReadWord(port);
    }
    return s.ReadWord(port);
}

void Simulator::WriteWord(WORD port, WORD value) {
    State& s = *state_;
    if (s.observed) [[unlikely]] {
        s.ObservedWriteWord(port, value);
        return;
    }
    s.WriteWord(port, value);
}

VirtualClock& Simulator::Clock() { return state_->context.clock; }

PortBus& Simulator::Bus() { return state_->observed ? static_cast<PortBus&>(*this) : *state_; }

std::span<const BYTE> Simulator::Flash() const {
    AtapiDrive* drive = state_->FlashedDrive();
    return drive != nullptr ? drive->Chip().Contents() : std::span<const BYTE>{};
}

std::span<const BYTE> Simulator::Flash(int position) const {
    AtapiDrive* drive = state_->DriveAt(position);
    return drive != nullptr ? drive->Chip().Contents() : std::span<const BYTE>{};
}

std::vector<BYTE> Simulator::DiskCommands(int position) const {
    AtapiDrive* drive = state_->DriveAt(position);
    return drive != nullptr ? drive->DiskCommands() : std::vector<BYTE>{};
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

// Two faults are worked out here instead of read from the fault book, and each counts as struck
// once at most: the power cut from the cycle counter, the failed allocation from the heap's count.
std::uint64_t Simulator::FaultHits(FaultKind kind) const {
    if (kind == FaultKind::kPowerCut) {
        return PowerCutCycle().has_value() ? 1 : 0;
    }
    if (kind != FaultKind::kAllocFail) {
        return state_->context.faults.Hits(kind);
    }
    // The heap counts the allocations; the fault struck once the Nth has been tried.
    for (const Fault& fault : state_->config.faults) {
        // With a baseline of 5 and a count of 3, the fault has struck once the heap's count
        // reaches 8.
        if (fault.kind == kind &&
            HeapAllocationCount() - state_->heapAllocationsAtStart >= fault.count) {
            return 1;
        }
    }
    return 0;
}

// For a cut at cycle 100 the result is empty after 99 cycles and 100 from the hundredth on.
// Nothing stops here: later cycles would still run and count.
std::optional<std::uint64_t> Simulator::PowerCutCycle() const {
    const std::optional<std::uint64_t> cut = PowerCutConfigured(state_->config);
    if (cut && PortCycles() >= *cut) {
        return cut;
    }
    return std::nullopt;
}

const std::vector<TraceEvent>& Simulator::Trace() const { return state_->memoryTrace.events; }

// A key press is no port cycle, so it goes straight to the sink, and does nothing without a trace.
void Simulator::RecordKey() {
    if (state_->traceSink != nullptr) {
        state_->traceSink->Record({TraceKind::kKey});
    }
}

// Each install call hands back what it replaced, which the guard keeps for its destructor. The
// simulator must outlive the guard, since its bus and clock are installed by address.
InstallSimulator::InstallSimulator(Simulator& simulator)
    : previousBus_(InstallPortBus(&simulator.Bus())),
      previousClock_(InstallClock(&simulator.Clock())) {}

// Nested guards must end in reverse order, or an older bus and clock would be put back too early.
InstallSimulator::~InstallSimulator() {
    InstallPortBus(previousBus_);
    InstallClock(previousClock_);
}

}  // namespace km7::sim
