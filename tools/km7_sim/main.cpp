// km7-sim: the program against the drive simulator. Its own bad options end with status 2, as
// the program's own options named wrongly do, an output file it could not write whole with 3,
// and a run whose power was cut with 4; 0, 1 and 240-255 are the program's run's.
//
// Errors: whatever cannot be done throws (std::invalid_argument for an option or argument that
// makes no sense, std::runtime_error for a file that cannot be read or written), with a
// message that names the option or file and the reason; main catches it once, before the
// first port cycle, and ends with status 2. From the first cycle on nothing throws: the files
// are written on the program's way out, or at the power cut, which tells its problems on
// standard error and then ends with 3 in place of the program's status.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "drive/guard_word.hpp"
#include "platform/exit.hpp"
#include "platform/front_end.hpp"
#include "platform/keyboard.hpp"
#include "platform/signal_hold.hpp"
#include "platform/terminal_restore.hpp"
#include "platform/tool_name.hpp"
#include "program/program.hpp"
#include "sim/chip_catalog.hpp"
#include "sim/simulator.hpp"
#include "tools/km7_sim/chip_list.hpp"
#include "tools/km7_sim/options.hpp"
#include "tools/km7_sim/paced_bus.hpp"
#include "tools/km7_sim/power_cut_bus.hpp"
#include "tools/km7_sim/program_arguments.hpp"
#include "tools/km7_sim/run_outputs.hpp"
#include "tools/km7_sim/simulated_pc.hpp"
#include "tools/km7_sim/usage.hpp"
#include "ui/command_line.hpp"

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

std::vector<km7::BYTE> LoadFlashIn(const std::string& path) {
    try {
        return km7::sim::LoadFlashFile(path);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("--flash-in: ") + error.what());
    }
}

// A fault whose events never happen on the chosen chip would leave the run untouched.
void WarnOfFaultsThatCannotStrike(const km7::sim::SimConfig& config) {
    const std::optional<km7::sim::ChipDescription> chip = km7::sim::DescribeChip(config.chip);
    for (const km7::sim::Fault& fault : config.faults) {
        if (!km7::sim::FaultCanStrike(fault.kind, chip->pageWrite)) {
            std::fprintf(stderr,
                         "km7-sim: warning: --fault %s cannot strike this chip: it is written %s\n",
                         std::string(km7::sim::FaultName(fault.kind)).c_str(),
                         chip->pageWrite ? "by page, with no erase or byte program"
                                         : "byte by byte, with no page write");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    km7::SetToolName("km7-sim");
    // A closed output (km7-sim ... | true) must not turn a finished update into another status.
    km7::IgnoreClosedOutput();
    std::vector<std::string> args(argv + 1, argv + argc);
    km7::simtool::Options options;
    km7::CommandRequest request;
    static km7::simtool::RunOutputs outputs;
    try {
        options = km7::simtool::ParseOptions(args, std::getenv(km7::kGuardSetting));
        if (options.help) {
            std::fputs(km7::simtool::UsageText().c_str(), stdout);
            return 0;
        }
        if (options.version) {
            std::printf("km7-sim %s\n", km7::kVersion);
            return 0;
        }
        if (options.listChips) {
            std::fputs(km7::simtool::ChipListText().c_str(), stdout);
            return 0;
        }
        km7::simtool::SimulateThePc(options.programArgs, &options.config);
        request = km7::simtool::ProgramRequest(options.programArgs);
        request.wGuard = options.programGuard;
        if (!options.flashIn.empty()) {
            options.config.flashIn = LoadFlashIn(options.flashIn);
        }
        km7::sim::CheckConfig(options.config);
        outputs.Open(options);
    } catch (const std::invalid_argument& error) {
        return Refuse(error.what());
    } catch (const std::runtime_error& error) {
        return Refuse(error.what());
    }
    WarnOfFaultsThatCannotStrike(options.config);
    options.config.traceSink = outputs.Trace();
    options.config.observer = outputs.Observer();

    static km7::sim::Simulator sim(options.config);
    static km7::sim::InstallSimulator installed(sim);
    static bool outputsWhole = true;
    // The PC goes dark: the program ends nowhere, runs none of its exit actions and flushes
    // none of its files; only what it had written is there. km7-sim's own files are written.
    static const std::optional<std::uint64_t> powerCutAt =
        km7::sim::PowerCutConfigured(options.config);
    static km7::simtool::PowerCutBus cut(sim, powerCutAt.value_or(0), [] {
        km7::RestoreTerminal();
        outputsWhole = outputs.PowerCut(sim);
        std::fprintf(stderr,
                     "km7-sim: the power was cut at port cycle %llu (--fault power-cut): the "
                     "program ran no further; the flash, the screen and the files are as it "
                     "left them\n",
                     static_cast<unsigned long long>(sim.PortCycles()));
        std::_Exit(outputsWhole ? km7::simtool::kPowerCutStatus : km7::simtool::kOutputNotWritten);
    });
    if (powerCutAt) {
        km7::InstallPortBus(&cut);
    }
    static km7::simtool::PacedBus paced(*km7::InstalledPortBus(), sim.Clock(),
                                        options.speed.value_or(1.0));
    if (options.realtime) {
        km7::InstallPortBus(&paced);
    }
    // As on the real drive: from the first cycle on, no signal cuts the update short.
    static km7::SignalHoldingBus held(*km7::InstalledPortBus());
    km7::InstallPortBus(&held);

    km7::StartConsoleFrontEnd(km7::FrontEndOptions{});
    static TracedKeys keys(km7::InstallKeySource(nullptr), sim);
    km7::InstallKeySource(&keys);
    km7::AddExitAction([](int status) {
        if (powerCutAt) {
            std::fprintf(stderr,
                         "km7-sim: warning: --fault power-cut=%llu did not strike: the run ended "
                         "after %llu port cycles\n",
                         static_cast<unsigned long long>(*powerCutAt),
                         static_cast<unsigned long long>(sim.PortCycles()));
        }
        outputsWhole = outputs.Finish(status, sim);
    });
    // After every exit action, so that notices added during the run are still told.
    km7::SetExitHandler([](int status) {
        std::fflush(nullptr);
        std::exit(outputsWhole ? status : km7::simtool::kOutputNotWritten);
    });

    km7::RunRequest(request);
}
