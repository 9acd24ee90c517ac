// The command line of km7-sim: simulator options first, then the program's own arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/simulator.hpp"

namespace km7::simtool {

struct Options {
    sim::SimConfig config;  // its guard word is the drive's
    // The guard word the program sends in the upgrade packet; the drive's is the same unless
    // --drive-guard gives another, for trying a wrong one.
    WORD programGuard = sim::kDefaultGuardWord;
    std::optional<WORD> driveGuard;
    std::string flashIn;
    std::string flashOut;
    std::string tracePath;
    std::string screenPath;
    std::string reportPath;
    std::string logPath;
    bool realtime = false;
    std::optional<double> speed;  // with --realtime: virtual seconds per real second
    bool help = false;
    bool version = false;
    bool listChips = false;  // --chip list
    // The program's command line, program name first.
    std::vector<std::string> programArgs{"km7"};
};

// Throws std::invalid_argument when an option is unknown or its value makes no sense: getopt's own
// message for an option it cannot take ("km7-sim: unrecognized option '--colour'"), else one
// that names the option ("km7-sim: --chip: ..."). `guardSetting` is the KM7_GUARD setting, if
// any; --guard wins over it, and --drive-guard over both for the drive alone. Parsing stops at the
// first argument that is not an option, or after "--"; the rest is the program's command line.
Options ParseOptions(const std::vector<std::string>& args, const char* guardSetting);

}  // namespace km7::simtool
