// The program's own command line as km7-sim hands it on.
#pragma once

#include <string>
#include <vector>

#include "ui/command_line.hpp"

namespace km7::simtool {

// The program's request, read once from its arguments, for the program to run.
// Throws std::invalid_argument, saying why, when km7-sim refuses the program's arguments
// (everything after its own options, program name first). The program's own refusals come
// first, in the program's words: a save option's name that begins with "-", a file name that
// begins with "--", anything but a position after "--read NAME". Then an argument after the
// file name that starts with "--" is an option in the wrong place, which the program would take
// as its port or file type: "--trace: options come before the file name".
CommandRequest ProgramRequest(const std::vector<std::string>& programArgs);

}  // namespace km7::simtool
