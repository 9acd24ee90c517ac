// The simulator's insides: the shared context, the chips, the drives and the two channels.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "sim/atapi_drive.hpp"
#include "sim/flash_chip.hpp"
#include "sim/ide_channel.hpp"
#include "sim/port_routes.hpp"
#include "sim/sim_context.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {

// As a port bus of its own, the state takes the plain cycles: installed in place of the
// simulator while nothing traces or observes them, it spares every cycle that test.
struct Simulator::State final : PortBus {
    explicit State(SimConfig simConfig);
    // The parts hold references into the state itself.
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The port cycles.
    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;
    // The same cycles, each followed by its event for the trace and the observer. Out of
    // line, away from the plain cycles, and with the bus functions' own arguments, so that the
    // test that leads here moves nothing.
    [[gnu::noinline]] BYTE ObservedReadByte(WORD port);
    [[gnu::noinline]] void ObservedWriteByte(WORD port, BYTE value);
    [[gnu::noinline]] WORD ObservedReadWord(WORD port);
    [[gnu::noinline]] void ObservedWriteWord(WORD port, WORD value);
    // A traced or observed cycle, after it ran.
    void Observe(const TraceEvent& event);
    // Counts the cycle and charges its virtual time.
    void BeginCycle();
    // A byte read that reaches no register: a violation, and the floating bus.
    [[gnu::cold, gnu::noinline]] BYTE BadRead(WORD port);
    // The drive at position 1-4; empty when the slot is empty.
    AtapiDrive* DriveAt(int position);
    // The drive whose flash counts: the one that last entered flash mode, else the first.
    AtapiDrive* FlashedDrive();

    SimConfig config;
    const PortRoutes routes;  // config's channel map, as the register path reads it
    // Whether the cycles take the out-of-line path that traces and observes them.
    bool observed = false;
    SimContext context;
    std::vector<std::unique_ptr<FlashChip>> chips;  // one on each drive's board
    std::vector<std::unique_ptr<AtapiDrive>> drives;
    std::array<AtapiDrive*, 5> byPosition{};
    std::array<IdeChannel, 2> channels;  // primary, secondary
    // The trace in memory, unless the configuration gives a sink.
    struct MemoryTrace final : TraceSink {
        void Record(const TraceEvent& event) override { events.push_back(event); }
        std::vector<TraceEvent> events;
    } memoryTrace;
    TraceSink* traceSink = nullptr;  // none: no trace
    int heapAllocationsAtStart = 0;
};

}  // namespace km7::sim
