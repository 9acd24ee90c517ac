#include "tools/km7_sim/program_arguments.hpp"

#include <stdexcept>

#include "platform/arg_vector.hpp"

namespace km7::simtool {

CommandRequest ProgramRequest(const std::vector<std::string>& programArgs) {
    ArgVector argv(programArgs);
    CommandRequest request = ParseCommandLine(argv.Count(), argv.Data());
    if (request.eKind == REQ_REFUSED) {
        throw std::invalid_argument(request.refusal);
    }
    std::size_t fileName = 1;
    const ProgramOption* pOption =
        programArgs.size() > 1 ? pProgramOption(programArgs[1].c_str()) : nullptr;
    if (pOption != nullptr) {
        // --verify names the image itself; a save option's NAME comes before it.
        fileName += pOption->eKind == REQ_VERIFY ? 1 : 2;
    }
    for (std::size_t i = fileName + 1; i < programArgs.size(); ++i) {
        const std::string& arg = programArgs[i];
        if (arg.starts_with("--")) {
            throw std::invalid_argument(arg.substr(0, arg.find('=')) +
                                        ": options come before the file name");
        }
    }
    return request;
}

}  // namespace km7::simtool
