// The program's own command line as km7-sim hands it on.
#pragma once

#include <string>
#include <vector>

namespace km7::simtool {

// Why km7-sim refuses the program's arguments (everything after its own options, program name
// first); empty when it hands them on. An argument that starts with "--" among them is an
// option given after the file name, which the program would take as a file name or a port:
// "--trace: options come before the file name".
std::string CheckProgramArguments(const std::vector<std::string>& programArgs);

}  // namespace km7::simtool
