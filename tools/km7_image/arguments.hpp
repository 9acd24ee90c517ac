// The command line of one km7-image command: options with a value (--at 0x7F00 or
// --at=0x7F00), flags and the plain arguments, in any order.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/km7_image/image_load.hpp"

namespace km7::imagetool {

struct Arguments {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> plain;

    bool Has(const std::string& option) const { return flags.count(option) != 0; }
    // The option's value, or `fallback` when it was not given.
    std::string Value(const std::string& option, const std::string& fallback = {}) const;
};

// Read with getopt_long: "--at 0x7F00", "--at=0x7F00", an unambiguous beginning of a name,
// and "--" before plain arguments that start with "-". Throws UsageError with getopt's usual
// message for an unknown option or a missing value, and for an option given twice.
Arguments ParseArguments(const std::vector<std::string>& args,
                         const std::set<std::string>& valueOptions,
                         const std::set<std::string>& flagOptions);

// The kind that --hex or --binary names (UsageError for both), else the kind by content.
ImageKind ChosenKind(const Arguments& parsed, const std::string& path);
// The value of --windows, 1 to kMaxImageWindows; empty when it was not given.
std::optional<std::size_t> WindowsOption(const Arguments& parsed);

// A whole decimal or 0x-prefixed hexadecimal number from 0 to `max`; UsageError otherwise.
unsigned long ParseNumber(const std::string& option, const std::string& text, unsigned long max);

}  // namespace km7::imagetool
