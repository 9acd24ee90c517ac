// km7-sim: the program against the drive simulator. Its own bad options end with status 2,
// which the program itself never uses (0, 1 and 240-255 are its own).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "drive/guard_word.hpp"
#include "platform/exit.hpp"
#include "platform/front_end.hpp"
#include "platform/keyboard.hpp"
#include "platform/signal_hold.hpp"
#include "program/program.hpp"
#include "sim/simulator.hpp"
#include "tools/km7_sim/options.hpp"
#include "tools/km7_sim/paced_bus.hpp"

namespace {

constexpr int kBadOption = 2;

// Keys the program reads appear in the port trace, where they happened.
class TracedKeys final : public km7::KeySource {
public:
    TracedKeys(km7::KeySource* inner, km7::sim::Simulator& sim) : inner_(inner), sim_(sim) {}
    bool KeyWaiting() override { return inner_ != nullptr && inner_->KeyWaiting(); }
    int ReadKey() override {
        sim_.RecordKey();
        return inner_->ReadKey();
    }

private:
    km7::KeySource* inner_;
    km7::sim::Simulator& sim_;
};

int Refuse(const std::string& message) {
    std::fprintf(stderr, "km7-sim: %s\n", message.c_str());
    return kBadOption;
}

// Written at exit, whatever way the program ends.
void WriteOutputs(const km7::simtool::Options& options, const km7::sim::Simulator& sim,
                  int status) {
    std::string error;
    if (!options.flashOut.empty() &&
        !km7::sim::SaveFlashFile(options.flashOut, sim.Flash(), &error)) {
        std::fprintf(stderr, "km7-sim: --flash-out: %s\n", error.c_str());
    }
    if (!options.tracePath.empty()) {
        std::ofstream out(options.tracePath, std::ios::trunc);
        for (const km7::TraceEvent& event : sim.Trace()) {
            out << km7::FormatTraceEvent(event) << '\n';
        }
        if (!out) {
            std::fprintf(stderr, "km7-sim: --trace: cannot write %s\n", options.tracePath.c_str());
        }
    }
    if (!options.reportPath.empty()) {
        std::ofstream out(options.reportPath, std::ios::trunc);
        out << sim.Report(status);
        if (!out) {
            std::fprintf(stderr, "km7-sim: --report: cannot write %s\n",
                         options.reportPath.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A closed output (km7-sim ... | true) must not turn a finished update into another status.
    km7::IgnoreClosedOutput();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<km7::simtool::Options> parsed =
        km7::simtool::ParseOptions(args, std::getenv(km7::kGuardSetting), &error);
    if (!parsed) {
        return Refuse(error);
    }
    km7::simtool::Options& options = *parsed;
    if (options.help) {
        std::fputs(km7::simtool::kUsageText, stdout);
        return 0;
    }
    if (!options.flashIn.empty() &&
        !km7::sim::LoadFlashFile(options.flashIn, &options.config.flashIn, &error)) {
        return Refuse("--flash-in: " + error);
    }
    std::string problem = km7::sim::CheckConfig(options.config);
    if (!problem.empty()) {
        return Refuse(problem);
    }

    static km7::sim::Simulator sim(options.config);
    static km7::sim::InstallSimulator installed(sim);
    static km7::simtool::PacedBus paced(sim, sim.Clock(), options.speed);
    if (options.realtime) {
        km7::InstallPortBus(&paced);
    }
    // As on the real drive: from the first cycle on, no signal cuts the update short.
    static km7::SignalHoldingBus held(*km7::InstalledPortBus());
    km7::InstallPortBus(&held);
    km7::SetGuardWord(options.config.guardWord);

    km7::StartConsoleFrontEnd(km7::FrontEndOptions{options.screenPath});
    static TracedKeys keys(km7::InstallKeySource(nullptr), sim);
    km7::InstallKeySource(&keys);
    km7::AddExitAction([&options](int status) { WriteOutputs(options, sim, status); });

    std::vector<char*> programArgv;
    for (std::string& arg : options.programArgs) {
        programArgv.push_back(arg.data());
    }
    programArgv.push_back(nullptr);
    km7::main(static_cast<int>(options.programArgs.size()), programArgv.data());
}
