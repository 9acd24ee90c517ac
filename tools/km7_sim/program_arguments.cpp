/*
 * Lets ParseCommandLine judge the arguments first, then walks over them again to find the file
 * name and refuse options behind it.
 */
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
    // --channel's ports and a save option's NAME come before the file name; --verify names
    // the image itself.
    while (fileName < programArgs.size()) {
        const ProgramOption* pOption = pProgramOption(programArgs[fileName].c_str());
        if (pOption == nullptr) {
            break;
        }
        // In "--backup NAME image.bin" the index goes from 1 to 3, the file name; in "--verify
        // image.bin" it goes to 2. It may pass the end, and then the loop below does not run.
        fileName += pOption->eKind == OPT_VERIFY ? 1 : 2;
        if (pOption->eKind == OPT_VERIFY) {
            break;
        }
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
