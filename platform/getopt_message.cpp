/*
 * Words a getopt_long failure from its result, the global optopt and the argument, so it must run
 * before the next getopt_long call.
 */
#include "platform/getopt_message.hpp"

#include <getopt.h>

namespace km7 {

std::optional<std::string> GetoptMessage(int result, const std::string& stoppedAt,
                                         int firstLongValue) {
    const std::string name = stoppedAt.substr(0, stoppedAt.find('='));
    if (result == ':') {
        return "option '" + name + "' requires an argument";
    }
    // Tested before the non-zero case below, which would print a long option's value as a
    // character.
    if (optopt >= firstLongValue) {
        return "option '" + name + "' doesn't allow an argument";
    }
    if (optopt != 0) {
        return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
    }
    return std::nullopt;
}

}  // namespace km7
