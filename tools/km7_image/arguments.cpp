/*
 * Turns a command's argument strings into values, flags and plain arguments through a getopt_long
 * table built from the option names the command passes in; the helpers after it read numbers, the
 * window count and the image kind. What they cannot take ends in a UsageError, so a returned
 * Arguments holds no option twice, and names each in full even when it was typed shortened. The
 * scan runs on getopt's process-wide variables, so two scans must not overlap.
 */
#include "tools/km7_image/arguments.hpp"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "image/banks.hpp"
#include "platform/arg_vector.hpp"
#include "platform/getopt_message.hpp"
#include "tools/km7_image/errors.hpp"
#include "tools/km7_image/window_bytes.hpp"

namespace km7::imagetool {

std::string Arguments::Value(const std::string& option, const std::string& fallback) const {
    auto found = values.find(option);
    return found == values.end() ? fallback : found->second;
}

namespace {

// Values of the long options: an index into the names, above every character getopt returns.
constexpr int kFirstOption = 256;

// What getopt could not take, from the argument it stopped at.
std::string RefusalOf(int result, const std::string& stoppedAt) {
    return GetoptMessage(result, stoppedAt, kFirstOption)
        .value_or("unrecognized or ambiguous option '" + stoppedAt.substr(0, stoppedAt.find('=')) +
                  "'");
}

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& args,
                         const std::set<std::string>& valueOptions,
                         const std::set<std::string>& flagOptions) {
    // Value options come first, so an index below valueCount means the option takes a value: with
    // --windows and three flags, index 0 has one and 1 to 3 have none. The table points into these
    // strings, so names must stay unchanged until the scan ends.
    std::vector<std::string> names(valueOptions.begin(), valueOptions.end());
    const std::size_t valueCount = names.size();
    names.insert(names.end(), flagOptions.begin(), flagOptions.end());
    std::vector<option> table;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The + 2 drops the leading "--", which getopt_long does not expect in a name.
        table.push_back({names[i].c_str() + 2, i < valueCount ? required_argument : no_argument,
                         nullptr, kFirstOption + static_cast<int>(i)});
    }
    table.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> strings{"km7-image"};
    strings.insert(strings.end(), args.begin(), args.end());
    ArgVector argv(std::move(strings));
    const int argc = argv.Count();

    // Options and plain arguments in any order (getopt moves the plain ones to the end);
    // ":" tells a missing value apart.
    Arguments parsed;
    optind = 0;  // a fresh scan of a new argument vector
    opterr = 0;
    for (int id; (id = getopt_long(argc, argv.Data(), ":", table.data(), nullptr)) != -1;) {
        if (id == '?' || id == ':') {
            throw UsageError(RefusalOf(id, argv.Data()[optind - 1]));
        }
        const std::size_t index = static_cast<std::size_t>(id - kFirstOption);
        const std::string& name = names[index];
        const bool twice = index < valueCount ? !parsed.values.emplace(name, optarg).second
                                              : !parsed.flags.insert(name).second;
        if (twice) {
            throw UsageError(name + " given twice");
        }
    }
    for (int i = optind; i < argc; ++i) {
        parsed.plain.emplace_back(argv.Data()[i]);
    }
    return parsed;
}

// Digits are checked one by one because strtoul alone would also take leading blanks and a sign,
// and would wrap "-1" to a huge number. 0x7F00 is read as 7F00 in base 16, 32512; 010 is ten, not
// octal; a bare 0x fails on its x.
unsigned long ParseNumber(const std::string& option, const std::string& text, unsigned long max) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::string digits = hex ? text.substr(2) : text;
    bool valid = !digits.empty();
    for (char c : digits) {
        valid = valid && (hex ? std::isxdigit(static_cast<unsigned char>(c))
                              : std::isdigit(static_cast<unsigned char>(c)));
    }
    // strtoul leaves errno alone on success, so an old ERANGE would refuse a good number.
    errno = 0;
    unsigned long value = valid ? std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10) : 0;
    if (!valid || errno == ERANGE || value > max) {
        throw UsageError(option + ": \"" + text + "\" is not a number from 0 to " +
                         std::to_string(max));
    }
    return value;
}

ImageKind ChosenKind(const Arguments& parsed, const std::string& path) {
    if (parsed.Has("--hex") && parsed.Has("--binary")) {
        throw UsageError("--hex and --binary exclude each other");
    }
    return parsed.Has("--hex")      ? ImageKind::kHex
           : parsed.Has("--binary") ? ImageKind::kBinary
                                    : DetectKind(path);
}

// ParseNumber's range starts at 0, so zero is refused separately here.
std::optional<std::size_t> WindowsOption(const Arguments& parsed) {
    if (parsed.values.count("--windows") == 0) {
        return std::nullopt;
    }
    auto count = ParseNumber("--windows", parsed.Value("--windows"), kMaxImageWindows);
    if (count == 0) {
        throw UsageError("--windows: at least 1");
    }
    return count;
}

}  // namespace km7::imagetool
