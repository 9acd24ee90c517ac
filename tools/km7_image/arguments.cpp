#include "tools/km7_image/arguments.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "tools/km7_image/errors.hpp"
#include "tools/km7_image/window_bytes.hpp"

namespace km7::imagetool {

std::string Arguments::Value(const std::string& option, const std::string& fallback) const {
    auto found = values.find(option);
    return found == values.end() ? fallback : found->second;
}

Arguments ParseArguments(const std::vector<std::string>& args,
                         const std::set<std::string>& valueOptions,
                         const std::set<std::string>& flagOptions) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            parsed.plain.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        if (std::size_t equals = arg.find('='); equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inlineValue = true;
        }
        if (flagOptions.count(name) != 0 && !inlineValue) {
            if (!parsed.flags.insert(name).second) {
                throw UsageError(name + " given twice");
            }
            continue;
        }
        if (valueOptions.count(name) == 0) {
            throw UsageError("unknown option " + name);
        }
        if (!inlineValue) {
            if (i + 1 == args.size()) {
                throw UsageError(name + " needs a value");
            }
            value = args[++i];
        }
        if (!parsed.values.emplace(name, value).second) {
            throw UsageError(name + " given twice");
        }
    }
    return parsed;
}

unsigned long ParseNumber(const std::string& option, const std::string& text, unsigned long max) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::string digits = hex ? text.substr(2) : text;
    bool valid = !digits.empty();
    for (char c : digits) {
        valid = valid && (hex ? std::isxdigit(static_cast<unsigned char>(c))
                              : std::isdigit(static_cast<unsigned char>(c)));
    }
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
