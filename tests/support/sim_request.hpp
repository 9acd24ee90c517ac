// The request "km7 ARGS..." makes, for a run in-process against the simulated drive. Only for
// tests that link the program and the simulator.
#pragma once

#include <string>
#include <vector>

#include "sim/simulator.hpp"
#include "ui/command_line.hpp"

namespace km7::test {

// The command line read as the tool's entry reads it, with the entry's other part: the guard
// word, here the one the simulated drive takes.
inline CommandRequest SimRequest(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"km7"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    CommandRequest request = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    request.wGuard = sim::kDefaultGuardWord;
    return request;
}

}  // namespace km7::test
