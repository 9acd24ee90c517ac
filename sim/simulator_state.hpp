// The simulator's insides: the shared context, the chips, the drives and the two channels.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "sim/atapi_drive.hpp"
#include "sim/flash_chip.hpp"
#include "sim/ide_channel.hpp"
#include "sim/sim_context.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {

struct Simulator::State {
    explicit State(SimConfig simConfig);

    // Counts the cycle, charges its virtual time and finds the channel and register it
    // reaches; empty, with a violation, when no register of the cycle's width answers there.
    IdeChannel* Cycle(WORD port, bool word, const char* cycle, int& reg);
    void Record(TraceKind kind, WORD port, DWORD value);
    // The drive at position 1-4; empty when the slot is empty.
    AtapiDrive* DriveAt(int position);
    // The drive whose flash counts: the one that last entered flash mode, else the first.
    AtapiDrive* FlashedDrive();

    SimConfig config;
    SimContext context;
    std::vector<std::unique_ptr<FlashChip>> chips;  // one on each drive's board
    std::vector<std::unique_ptr<AtapiDrive>> drives;
    std::array<AtapiDrive*, 5> byPosition{};
    std::array<IdeChannel, 2> channels;  // primary, secondary
    std::vector<TraceEvent> trace;
    int heapAllocationsAtStart = 0;
};

}  // namespace km7::sim
