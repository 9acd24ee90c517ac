/*
 * Runs one firmware update inside the process against a simulated drive and judges the result.
 * LoadUpdateCase turns an image file into the contents the chip should end up with. RunUpdate
 * resets the program's state, installs a fresh simulator, lets RunProgram parse and run the
 * command line, and then collects the simulator's counters. Judge compares the exit status, the
 * protocol record and the flash with the case, and its text becomes the outcome's problem.
 */
#include "bench/support/update_run.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bench/support/read_back_counter.hpp"
#include "platform/console.hpp"
#include "platform/exit.hpp"
#include "platform/heap.hpp"
#include "program/program.hpp"
#include "sim/simulator.hpp"

namespace km7::bench {
namespace {

// Runs km7 NAME [B] to its exit; the status it ended with.
int RunProgram(const UpdateCase& update) {
    std::vector<std::string> storage{"km7", update.name};
    if (update.binary) {
        storage.emplace_back("B");
    }
    // The pointers lead into the strings of storage, so storage must not grow or change once this
    // loop has begun. The null pointer at the end follows the convention for argv and is not
    // counted in the size passed on.
    std::vector<char*> argv;
    for (std::string& arg : storage) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The tool entry's part: the guard word the simulated drive takes.
    CommandRequest request = ParseCommandLine(static_cast<int>(storage.size()), argv.data());
    request.wGuard = sim::kDefaultGuardWord;
    SetExitHandler(ThrowingExitHandler);
    // Stays -1 if RunRequest returns without reaching an exit, and Judge then reports that as a
    // failed run.
    int status = -1;
    try {
        RunRequest(request);
    } catch (const ProgramExited& exited) {
        status = exited.status;
    }
    SetExitHandler(nullptr);
    return status;
}

std::string Judge(int status, const sim::Simulator& simulator, const UpdateCase& update) {
    if (status != 0) {
        return "km7 " + update.name + " ended with status " + std::to_string(status);
    }
    if (!simulator.Violations().empty()) {
        return "protocol violation: " + simulator.Violations().front().reason;
    }
    const auto flash = simulator.Flash();
    if (!std::equal(flash.begin(), flash.end(), update.expectedFlash.begin(),
                    update.expectedFlash.end())) {
        return "the chip does not hold the image after km7 " + update.name;
    }
    return "";
}

}  // namespace

UpdateCase LoadUpdateCase(const std::string& name, bool binary, int chipRow) {
    UpdateCase update{name, binary, chipRow, 0, {}};
    std::ifstream in(name + ".KBN", std::ios::binary);
    update.expectedFlash.assign(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
    sim::ChipConfig chip;
    chip.row = chipRow;
    const std::size_t chipSize = sim::ChipSize(chip);
    // A file that could not be opened also leaves the vector empty, so one test covers a missing,
    // an empty and an oversized image.
    if (update.expectedFlash.empty() || update.expectedFlash.size() > chipSize) {
        throw std::runtime_error("no image " + name + ".KBN for a chip of row " +
                                 std::to_string(chipRow));
    }
    // Taken before the padding: a 64 KB image keeps imageBytes at 65536 however large the chip is.
    update.imageBytes = update.expectedFlash.size();
    update.expectedFlash.resize(chipSize, 0xFF);
    return update;
}

UpdateOutcome RunUpdate(const UpdateCase& update, bool countReadBack) {
    ResetProgramState();
    sim::SimConfig config;
    config.chip.row = update.chipRow;
    sim::Simulator simulator(std::move(config));
    UpdateOutcome outcome;
    simulator.Clock().SetDelayObserver([&outcome](WORD ms) { outcome.delayMillis += ms; });
    int status = 0;
    {
        sim::InstallSimulator installed(simulator);
        ReadBackCounter counter(simulator);
        PortBus* previous = countReadBack ? InstallPortBus(&counter) : nullptr;
        status = RunProgram(update);
        if (countReadBack) {
            // The counter lives in this block, so the former bus goes back and the count is read
            // before the block ends.
            InstallPortBus(previous);
            outcome.readBackCycles = counter.ReadBackCycles();
        }
    }
    outcome.portCycles = simulator.PortCycles();
    outcome.virtualMicros = simulator.VirtualMicros();
    outcome.programs = simulator.Programs();
    outcome.problem = Judge(status, simulator, update);
    return outcome;
}

}  // namespace km7::bench
