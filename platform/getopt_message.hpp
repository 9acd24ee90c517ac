// getopt_long's usual words for an argument it could not take, for the tools that read their
// options with it and print their own messages (opterr = 0).
#pragma once

#include <optional>
#include <string>

namespace km7 {

// From getopt_long's result and the argument it stopped at: a missing value, a value given to
// a flag (optopt at or above `firstLongValue`, where the tool's long options start) and an
// unknown short option. Empty for an unknown or ambiguous long option, which each tool words
// itself.
std::optional<std::string> GetoptMessage(int result, const std::string& stoppedAt,
                                         int firstLongValue);

}  // namespace km7
