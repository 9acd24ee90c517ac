// The km7-image commands. Each takes the arguments after its name and returns the exit status:
// 0 done, 1 an image it cannot read, build or write (for info also one the update would
// refuse), 2 a command line it cannot take, 3 an output that is there already (make, convert).
#pragma once

#include <string>
#include <vector>

namespace km7::imagetool {

int RunInfo(const std::vector<std::string>& args);
int RunMake(const std::vector<std::string>& args);
int RunConvert(const std::vector<std::string>& args);

extern const char kHelp[];  // km7-image --help
extern const char kInfoHelp[];
extern const char kMakeHelp[];
extern const char kConvertHelp[];

}  // namespace km7::imagetool
