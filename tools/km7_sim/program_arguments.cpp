#include "tools/km7_sim/program_arguments.hpp"

#include <stdexcept>

namespace km7::simtool {

void CheckProgramArguments(const std::vector<std::string>& programArgs) {
    std::size_t fileName = 1;
    if (programArgs.size() > 1 && (programArgs[1] == "--backup" || programArgs[1] == "--read")) {
        fileName += 2;
    }
    for (std::size_t i = fileName + 1; i < programArgs.size(); ++i) {
        const std::string& arg = programArgs[i];
        if (arg.starts_with("--")) {
            throw std::invalid_argument(arg.substr(0, arg.find('=')) +
                                        ": options come before the file name");
        }
    }
}

}  // namespace km7::simtool
