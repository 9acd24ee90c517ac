/*
 * Opens the output files that were asked for, feeds the trace and the log during the run, and
 * writes the screen, the report and the flash image at its end. Finish and PowerCut first tell the
 * log how the run ended and then share WriteAll.
 */
#include "tools/km7_sim/run_outputs.hpp"

#include <stdexcept>

#include "flash/chip_table.hpp"
#include "platform/console.hpp"
#include "platform/screen_dump.hpp"

namespace km7::simtool {

void RunOutputs::Open(const Options& options) {
    struct Wanted {
        const char* option;
        const std::string& path;
        OutputFile& file;
    };
    const Wanted files[] = {
        {"--trace", options.tracePath, trace_},    {"--log", options.logPath, logFile_},
        {"--screen", options.screenPath, screen_}, {"--report", options.reportPath, report_},
        {"--flash-out", options.flashOut, flash_},
    };
    for (const Wanted& wanted : files) {
        if (wanted.path.empty()) {
            continue;
        }
        try {
            wanted.file.Open(wanted.option, wanted.path);
        } catch (const std::runtime_error&) {
            // Drops the files opened before the one that failed, so no temporary file stays
            // behind.
            Abandon();
            throw;
        }
    }
    if (logFile_.IsOpen()) {
        // The callback holds `this`, so the object must stay where it is while the log is in use.
        log_.emplace([this](const std::string& line) { logFile_.Write(line + "\n"); },
                     [](int row) { return std::string(_rManuInfo[row].pcFlashStr); });
    }
}

void RunOutputs::TraceLines::Record(const TraceEvent& event) {
    file_.Write(FormatTraceEvent(event) + "\n");
}

void RunOutputs::Abandon() {
    for (OutputFile* file : Files()) {
        file->Abandon();
    }
}

bool RunOutputs::Finish(int status, const sim::Simulator& sim) {
    // A refused command line has produced nothing, so the earlier files are kept.
    if (status == kUsageStatus) {
        Abandon();
        return true;
    }
    // Must come before WriteAll, which closes the log file.
    if (log_) {
        log_->Exit(status);
    }
    return WriteAll(status, sim);
}

bool RunOutputs::PowerCut(const sim::Simulator& sim) {
    if (log_) {
        log_->PowerCut(sim.PortCycles());
    }
    return WriteAll(kPowerCutStatus, sim);
}

bool RunOutputs::WriteAll(int status, const sim::Simulator& sim) {
    if (screen_.IsOpen()) {
        screen_.Write(FormatScreenDump(Screen()));
    }
    if (report_.IsOpen()) {
        report_.Write(sim.Report(status));
    }
    if (flash_.IsOpen()) {
        const std::span<const BYTE> flash = sim.Flash();
        flash_.Write({reinterpret_cast<const char*>(flash.data()), flash.size()});
    }
    // One file's failure does not keep the others from being finished; it only makes the result
    // false.
    bool whole = true;
    for (OutputFile* file : Files()) {
        try {
            file->Finish();
        } catch (const std::runtime_error& error) {
            std::fprintf(stderr, "km7-sim: %s\n", error.what());
            whole = false;
        }
    }
    return whole;
}

}  // namespace km7::simtool
