// Port cycles per second through the simulator, trace off, as the program issues them:
// every cycle goes through the port functions to the installed simulator.
#include <benchmark/benchmark.h>

#include "platform/ports.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {
namespace {

constexpr WORD kBase = 0x1F0;

// Into flash mode the regular way: reset, upgrade packet, the pause, the entry command.
void EnterFlashMode() {
    outportb(kBase + 6, 0xA0);
    outportb(kBase + 7, 0x08);
    delay(5);
    outportb(kBase + 1, 0x00);
    outportb(kBase + 4, 0x0C);
    outportb(kBase + 5, 0x00);
    outportb(kBase + 7, 0xA0);
    delay(5);
    const BYTE packet[12] = {0xF4,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             static_cast<BYTE>(kDefaultGuardWord & 0xFF),
                             static_cast<BYTE>(kDefaultGuardWord >> 8)};
    for (int i = 0; i < 12; i += 2) {
        outport(kBase, static_cast<WORD>(packet[i] | (packet[i + 1] << 8)));
    }
    delay(1000);
    outportb(kBase + 3, 0x2A);
    outportb(kBase + 7, 0x80);
    while (inportb(kBase + 7) != 0x70) {
    }
}

void AddressStep(DWORD address) {
    outportb(kBase + 2, static_cast<BYTE>(0x15 | ((address >> 9) & 0x80)));
    outportb(kBase + 5, static_cast<BYTE>(address >> 8));
    outportb(kBase + 4, static_cast<BYTE>(address));
}

void Report(benchmark::State& state, const Simulator& sim, std::uint64_t firstCycle) {
    state.counters["port_cycles"] = benchmark::Counter(
        static_cast<double>(sim.PortCycles() - firstCycle), benchmark::Counter::kIsRate);
}

// The single-byte read of flash mode: address step, status wait, read step, data read.
void BM_FlashByteReads(benchmark::State& state) {
    Simulator sim(SimConfig{});
    InstallSimulator install(sim);
    EnterFlashMode();
    const std::uint64_t firstCycle = sim.PortCycles();
    DWORD address = 0;
    for (auto _ : state) {
        AddressStep(address);
        benchmark::DoNotOptimize(inportb(kBase + 7));
        const BYTE a16 = static_cast<BYTE>((address >> 9) & 0x80);
        outportb(kBase + 2, 0x20 | a16);
        outportb(kBase + 2, 0x08 | a16);
        benchmark::DoNotOptimize(inportb(kBase + 3));
        address = (address + 1) & 0x1FFFF;
    }
    Report(state, sim, firstCycle);
}
BENCHMARK(BM_FlashByteReads);

// Byte programming: the program command's three write steps, the address and program steps,
// and poll steps until bit 6 stops toggling.
void BM_FlashBytePrograms(benchmark::State& state) {
    Simulator sim(SimConfig{});
    InstallSimulator install(sim);
    EnterFlashMode();
    const std::uint64_t firstCycle = sim.PortCycles();
    DWORD address = 0;
    auto writeByte = [](DWORD at, BYTE data) {
        AddressStep(at);
        benchmark::DoNotOptimize(inportb(kBase + 7));
        outportb(kBase + 3, data);
        outportb(kBase + 2, 0x60);
        outportb(kBase + 2, 0x42);
        outportb(kBase + 2, 0x01);
    };
    for (auto _ : state) {
        writeByte(0x5555, 0xAA);
        writeByte(0x2AAA, 0x55);
        writeByte(0x5555, 0xA0);
        AddressStep(address);
        const BYTE a16 = static_cast<BYTE>((address >> 9) & 0x80);
        outportb(kBase + 3, static_cast<BYTE>(address));
        outportb(kBase + 2, 0x60 | a16);
        outportb(kBase + 2, 0x42 | a16);
        auto poll = [a16] {
            outportb(kBase + 2, 0x05 | a16);
            outportb(kBase + 2, 0x08 | a16);
            return inportb(kBase + 3);
        };
        BYTE current = poll();
        BYTE previous = 0;
        do {
            previous = current;
            current = poll();
        } while (((previous ^ current) & 0x40) != 0);
        address = (address + 1) & 0x7FFFF;
    }
    Report(state, sim, firstCycle);
}
BENCHMARK(BM_FlashBytePrograms);

// Status polls of a drive in normal operation, as the ATAPI waits make them.
void BM_StatusPolls(benchmark::State& state) {
    Simulator sim(SimConfig{});
    InstallSimulator install(sim);
    const std::uint64_t firstCycle = sim.PortCycles();
    for (auto _ : state) {
        benchmark::DoNotOptimize(inportb(kBase + 0x206));
    }
    Report(state, sim, firstCycle);
}
BENCHMARK(BM_StatusPolls);

}  // namespace
}  // namespace km7::sim

BENCHMARK_MAIN();
