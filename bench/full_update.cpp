// Whole updates in-process, every port cycle through the simulator: the 512 KB image on the
// byte-programmed chip of row 10 (4 KB sectors) as HEX and as binary image, the growth of the
// cost with the image size (64 KB to 1 MB), and page writing on row 13. Each iteration is a
// complete run of ParseCommandLine and RunRequest on a fresh simulator, checked like a user
// would check it.
//
// Usage: bench_full_update [benchmark flags] DATA_DIR
// DATA_DIR holds FW64, FW256, FW512 and FW1024 as binary images (.KBN) and FW512 as HEX
// image (.HEX), made by bench/images.sh.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "bench/support/update_run.hpp"

namespace km7::bench {
namespace {

struct Scenario {
    const char* label;  // benchmark name: what is written, to which chip
    const char* image;
    bool binary;
    int chipRow;
    bool pageWrite;  // the row writes whole pages: every image byte is programmed
};

constexpr Scenario kScenarios[] = {
    {"update/512K/row10/hex", "FW512", false, 10, false},
    {"update/512K/row10/binary", "FW512", true, 10, false},
    {"update/64K/row10/binary", "FW64", true, 10, false},
    {"update/256K/row10/binary", "FW256", true, 10, false},
    {"update/1M/row0/binary", "FW1024", true, 0, false},
    {"update/512K/row13/binary", "FW512", true, 13, true},
};

// Bytes that cost programming cycles: byte programming skips the erased value 0xFF.
double ProgrammedBytes(const UpdateCase& update, bool pageWrite) {
    if (pageWrite) {
        return static_cast<double>(update.imageBytes);
    }
    const auto image = update.expectedFlash.begin();
    return static_cast<double>(std::count_if(image,
                                             image + static_cast<std::ptrdiff_t>(update.imageBytes),
                                             [](BYTE byte) { return byte != 0xFF; }));
}

void RunScenario(benchmark::State& state, const UpdateCase& update, bool pageWrite) {
    UpdateOutcome last;
    double cycles = 0;
    for (auto _ : state) {
        last = RunUpdate(update);
        if (!last.problem.empty()) {
            state.SkipWithError(last.problem.c_str());
            return;
        }
        cycles += static_cast<double>(last.portCycles);
    }
    const UpdateOutcome counted = RunUpdate(update, true);
    if (!counted.problem.empty()) {
        state.SkipWithError(counted.problem.c_str());
        return;
    }
    using benchmark::Counter;
    state.counters["cycles_per_s"] = Counter(cycles, Counter::kIsRate);
    state.counters["port_cycles"] = static_cast<double>(last.portCycles);
    state.counters["virtual_us"] = static_cast<double>(last.virtualMicros);
    state.counters["delay_ms"] = static_cast<double>(last.delayMillis);
    state.counters["image_bytes"] = static_cast<double>(update.imageBytes);
    state.counters["programmed_bytes"] = ProgrammedBytes(update, pageWrite);
    state.counters["chip_programs"] = static_cast<double>(last.programs);
    state.counters["read_back_cycles"] = static_cast<double>(counted.readBackCycles);
}

}  // namespace
}  // namespace km7::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: bench_full_update [benchmark flags] DATA_DIR\n");
        return 2;
    }
    try {
        for (const km7::bench::Scenario& scenario : km7::bench::kScenarios) {
            km7::bench::UpdateCase update =
                km7::bench::LoadUpdateCase(scenario.image, scenario.binary, scenario.chipRow);
            const bool pageWrite = scenario.pageWrite;
            benchmark::RegisterBenchmark(scenario.label,
                                         [update, pageWrite](benchmark::State& state) {
                                             km7::bench::RunScenario(state, update, pageWrite);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_full_update: %s\n", error.what());
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
