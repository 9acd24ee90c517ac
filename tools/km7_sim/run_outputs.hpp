// The files a km7-sim run writes: the port trace and the log as the run goes, the screen
// dump, the report and the flash contents at exit. All are opened before the first cycle.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "sim/run_log.hpp"
#include "sim/simulator.hpp"
#include "tools/km7_sim/options.hpp"
#include "tools/km7_sim/output_file.hpp"

namespace km7::simtool {

// The status with which the program refuses its command line, after its usage text.
inline constexpr int kUsageStatus = 1;
// km7-sim's own status for a run whose output files could not all be written whole: none of
// the program's (0, 1, 240-255), nor the 2 of a bad option.
inline constexpr int kOutputNotWritten = 3;
// km7-sim's own status for a run whose power was cut (--fault power-cut=N): the program never
// ended, so none of its statuses says how the run went.
inline constexpr int kPowerCutStatus = 4;

class RunOutputs {
public:
    // Opens every file that `options` asks for; throws std::runtime_error naming the option
    // and the path for the first that cannot be written (those opened before it are left as
    // they were).
    void Open(const Options& options);
    // Where the port trace goes; none without --trace.
    sim::TraceSink* Trace() { return trace_.IsOpen() ? &traceLines_ : nullptr; }
    // Who is told what the run does; none without --log.
    sim::RunObserver* Observer() { return log_ ? &*log_ : nullptr; }
    // At exit: every file written, or, for a refused command line, each left as it was.
    // Problems are told on standard error: this runs on the program's way out, where nothing
    // may throw. False when a file could not be written whole (and is left as it was).
    bool Finish(int status, const sim::Simulator& sim);
    // The power is cut: every file written as the run left it, the log and the report ending
    // with the cut. As Finish otherwise.
    bool PowerCut(const sim::Simulator& sim);

private:
    // The trace as text, one event a line.
    class TraceLines final : public sim::TraceSink {
    public:
        explicit TraceLines(OutputFile& file) : file_(file) {}
        void Record(const TraceEvent& event) override;

    private:
        OutputFile& file_;
    };

    void Abandon();
    // The screen, the report (with `status`) and the flash written, and every file given its
    // name.
    bool WriteAll(int status, const sim::Simulator& sim);
    std::array<OutputFile*, 5> Files() { return {&trace_, &logFile_, &screen_, &report_, &flash_}; }

    OutputFile trace_;
    OutputFile logFile_;
    OutputFile screen_;
    OutputFile report_;
    OutputFile flash_;
    TraceLines traceLines_{trace_};
    std::optional<sim::RunLog> log_;
};

}  // namespace km7::simtool
