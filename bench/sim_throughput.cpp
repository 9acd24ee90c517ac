// Port cycles per second through the simulator, trace off, as the program issues them:
// every cycle goes through the port functions to the installed simulator.
#include <benchmark/benchmark.h>

#include "platform/clock.hpp"
#include "platform/ports.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {
namespace {

constexpr WORD kBase = 0x1F0;

BYTE A16(DWORD address) { return static_cast<BYTE>((address >> 9) & 0x80); }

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
    const WORD packet[6] = {0x00F4, 0, 0, 0, 0, kDefaultGuardWord};
    for (WORD word : packet) {
        outport(kBase, word);
    }
    delay(1000);
    outportb(kBase + 3, 0x2A);
    outportb(kBase + 7, 0x80);
    while (inportb(kBase + 7) != 0x70) {
    }
}

// Address step, then the status read that paces it.
void AddressStep(DWORD address) {
    outportb(kBase + 2, 0x15 | A16(address));
    outportb(kBase + 5, static_cast<BYTE>(address >> 8));
    outportb(kBase + 4, static_cast<BYTE>(address));
    benchmark::DoNotOptimize(inportb(kBase + 7));
}

// A read or poll step (first code 0x20 or 0x05) and the data read.
BYTE FetchStep(BYTE code, BYTE a16) {
    outportb(kBase + 2, code | a16);
    outportb(kBase + 2, 0x08 | a16);
    return inportb(kBase + 3);
}

// The data byte and the first two codes of a write or program step.
void LoadData(BYTE data, BYTE a16) {
    outportb(kBase + 3, data);
    outportb(kBase + 2, 0x60 | a16);
    outportb(kBase + 2, 0x42 | a16);
}

void WriteByte(DWORD address, BYTE data) {
    AddressStep(address);
    LoadData(data, A16(address));
    outportb(kBase + 2, 0x01 | A16(address));
}

// A simulator in flash mode for the benchmark's run; the cycles of the set-up are not counted.
class FlashModeBench {
public:
    explicit FlashModeBench(bool enter) : install_(sim_) {
        if (enter) {
            EnterFlashMode();
        }
        firstCycle_ = sim_.PortCycles();
    }
    void Report(benchmark::State& state) const {
        state.counters["port_cycles"] = benchmark::Counter(
            static_cast<double>(sim_.PortCycles() - firstCycle_), benchmark::Counter::kIsRate);
    }

private:
    Simulator sim_{SimConfig{}};
    InstallSimulator install_;
    std::uint64_t firstCycle_ = 0;
};

// The single-byte read of flash mode: address step, status wait, read step.
void BM_FlashByteReads(benchmark::State& state) {
    FlashModeBench bench(true);
    DWORD address = 0;
    for (auto _ : state) {
        AddressStep(address);
        benchmark::DoNotOptimize(FetchStep(0x20, A16(address)));
        address = (address + 1) & 0x1FFFF;
    }
    bench.Report(state);
}
BENCHMARK(BM_FlashByteReads);

// Byte programming: the program command's three write steps, the address and program steps,
// and poll steps until bit 6 stops toggling.
void BM_FlashBytePrograms(benchmark::State& state) {
    FlashModeBench bench(true);
    DWORD address = 0;
    for (auto _ : state) {
        WriteByte(0x5555, 0xAA);
        WriteByte(0x2AAA, 0x55);
        WriteByte(0x5555, 0xA0);
        AddressStep(address);
        const BYTE a16 = A16(address);
        LoadData(static_cast<BYTE>(address), a16);
        BYTE current = FetchStep(0x05, a16);
        BYTE previous = 0;
        do {
            previous = current;
            current = FetchStep(0x05, a16);
        } while (((previous ^ current) & 0x40) != 0);
        address = (address + 1) & 0x1FFFF;
    }
    bench.Report(state);
}
BENCHMARK(BM_FlashBytePrograms);

// Status polls of a drive in normal operation, as the ATAPI waits make them.
void BM_StatusPolls(benchmark::State& state) {
    FlashModeBench bench(false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(inportb(kBase + 0x206));
    }
    bench.Report(state);
}
BENCHMARK(BM_StatusPolls);

}  // namespace
}  // namespace km7::sim

BENCHMARK_MAIN();
