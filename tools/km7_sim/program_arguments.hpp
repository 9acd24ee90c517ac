// The program's own command line as km7-sim hands it on.
#pragma once

#include <string>
#include <vector>

namespace km7::simtool {

// Throws std::invalid_argument, saying why, when km7-sim refuses the program's arguments
// (everything after its own options, program name first). They may begin with one of the program's
// own options and its name ("--backup NAME", "--read NAME"), which the program judges; then comes
// the file name. An argument after the file name that starts with "--" is an option in the wrong
// place, which the program would take as its port or file type:
// "--trace: options come before the file name".
void CheckProgramArguments(const std::vector<std::string>& programArgs);

}  // namespace km7::simtool
