// The command line of km7-sim: simulator options first, then the program's own arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/simulator.hpp"

namespace km7::simtool {

struct Options {
    sim::SimConfig config;
    std::string flashIn;
    std::string flashOut;
    std::string tracePath;
    std::string screenPath;
    std::string reportPath;
    bool realtime = false;
    double speed = 1.0;  // with --realtime: virtual seconds per real second
    bool help = false;
    // The program's command line, program name first.
    std::vector<std::string> programArgs{"km7"};
};

// Empty with `error` set ("--chip: ...") when an option is unknown or its value makes no sense.
// `guardSetting` is the KM7_GUARD setting, if any; --guard wins over it.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, const char* guardSetting,
                                    std::string* error);

extern const char kUsageText[];

}  // namespace km7::simtool
