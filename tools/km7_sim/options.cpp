#include "tools/km7_sim/options.hpp"

#include <cerrno>
#include <cstdlib>

#include "drive/guard_word.hpp"

namespace km7::simtool {

const char kUsageText[] =
    "usage: km7-sim [OPTIONS] [--backup NAME] <FILENAME> [IDE port] [B]\n"
    "       km7-sim [OPTIONS] --read NAME [IDE port]\n"
    "Runs km7 against a simulated drive. Options come before the program's arguments:\n"
    "  --drive POS[=PRODUCT]  a drive at position 1-4 (repeatable; the first replaces the\n"
    "                         default drive at 1); PRODUCT is its INQUIRY product\n"
    "  --chip ROW|MANU:DEV    the flash chip: a chip-table row, or two hex ID bytes\n"
    "  --flash-in FILE        the chip's contents at start (raw, the chip's size)\n"
    "  --flash-out FILE       write the chip's contents at exit\n"
    "  --trace FILE           write the port trace\n"
    "  --screen FILE          write the final screen as a screen dump\n"
    "  --report FILE          write the summary report\n"
    "  --fault NAME[=N[@M]]   inject a fault (repeatable): it strikes N times (default 1),\n"
    "                         after the first M events of its kind (default 0)\n"
    "  --guard HEX            the upgrade packet's guard word (default: KM7_GUARD, else the\n"
    "                         simulator's own)\n"
    "  --realtime             waits and chip times take real time, for watching\n"
    "  --speed X              with --realtime: run the simulated PC X times as fast\n"
    "                         (0.1 to 100; default 1)\n"
    "  --help                 this text\n"
    "The program's own options begin its arguments: --backup NAME saves the chip to\n"
    "NAME.KBN before the update erases anything; --read NAME saves it and writes nothing.\n";

namespace {

bool ParseNumber(const std::string& text, int base, long min, long max, long* out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || value < min || value > max) {
        return false;
    }
    *out = value;
    return true;
}

bool ParseHexByte(const std::string& text, BYTE* out) {
    long value = 0;
    if (text.size() > 4 || !ParseNumber(text, 16, 0, 0xFF, &value)) {
        return false;
    }
    *out = static_cast<BYTE>(value);
    return true;
}

bool ParseDrive(const std::string& value, sim::DriveConfig* drive, std::string* why) {
    std::size_t equals = value.find('=');
    long position = 0;
    if (!ParseNumber(value.substr(0, equals), 10, 1, 4, &position)) {
        *why = "the position must be 1 to 4";
        return false;
    }
    drive->position = static_cast<int>(position);
    if (equals != std::string::npos) {
        std::string product = value.substr(equals + 1);
        if (product.empty() || product.size() > 16) {
            *why = "the product has 1 to 16 characters";
            return false;
        }
        product.resize(16, ' ');
        drive->identity.product = product;
    }
    return true;
}

bool ParseChip(const std::string& value, sim::ChipConfig* chip, std::string* why) {
    std::size_t colon = value.find(':');
    if (colon == std::string::npos) {
        long row = 0;
        if (!ParseNumber(value, 10, 0, 65, &row)) {
            *why = "a chip-table row is 0 to 65";
            return false;
        }
        chip->row = static_cast<int>(row);
        return true;
    }
    BYTE manu = 0;
    BYTE dev = 0;
    if (!ParseHexByte(value.substr(0, colon), &manu) ||
        !ParseHexByte(value.substr(colon + 1), &dev)) {
        *why = "MANU:DEV takes two hex bytes, such as BF:D7";
        return false;
    }
    chip->ids = std::make_pair(manu, dev);
    return true;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, const char* guardSetting,
                                    std::string* error) {
    Options options;
    bool firstDrive = true;
    bool guardGiven = false;
    std::size_t i = 0;
    auto fail = [&](const std::string& option, const std::string& why) {
        *error = option + ": " + why;
        return std::nullopt;
    };

    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0 || arg == "--backup" || arg == "--read") {
            break;
        }
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        std::size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue) {
                return true;
            }
            if (i + 1 >= args.size()) {
                return false;
            }
            value = args[++i];
            return true;
        };

        if (name == "--help") {
            options.help = true;
        } else if (name == "--realtime") {
            options.realtime = true;
        } else if (name == "--fault") {
            if (!takeValue()) {
                return fail(name, "needs NAME[=N]");
            }
            std::string why;
            std::optional<sim::Fault> fault = sim::ParseFault(value, &why);
            if (!fault) {
                return fail(name, why);
            }
            options.config.faults.push_back(*fault);
        } else if (name == "--speed") {
            if (!takeValue()) {
                return fail(name, "needs a value");
            }
            char* end = nullptr;
            double speed = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(speed >= 0.1 && speed <= 100.0)) {
                return fail(name, "takes a number from 0.1 to 100");
            }
            options.speed = speed;
        } else if (name == "--drive" || name == "--chip" || name == "--flash-in" ||
                   name == "--flash-out" || name == "--trace" || name == "--screen" ||
                   name == "--report" || name == "--guard") {
            if (!takeValue() || value.empty()) {
                return fail(name, "needs a value");
            }
            std::string why;
            if (name == "--drive") {
                sim::DriveConfig drive;
                if (!ParseDrive(value, &drive, &why)) {
                    return fail(name, why);
                }
                if (firstDrive) {
                    options.config.drives.clear();
                    firstDrive = false;
                }
                options.config.drives.push_back(drive);
            } else if (name == "--chip") {
                if (!ParseChip(value, &options.config.chip, &why)) {
                    return fail(name, why);
                }
            } else if (name == "--guard") {
                std::optional<WORD> guard = ParseGuardWord(value.c_str());
                if (!guard) {
                    return fail(name, "takes a hex word, such as 5A7C");
                }
                options.config.guardWord = *guard;
                guardGiven = true;
            } else if (name == "--flash-in") {
                options.flashIn = value;
            } else if (name == "--flash-out") {
                options.flashOut = value;
            } else if (name == "--trace") {
                options.tracePath = value;
                options.config.recordTrace = true;
            } else if (name == "--screen") {
                options.screenPath = value;
            } else {
                options.reportPath = value;
            }
        } else {
            return fail(name, "unknown option (see --help)");
        }
    }

    if (!guardGiven && guardSetting != nullptr) {
        std::optional<WORD> guard = ParseGuardWord(guardSetting);
        if (!guard) {
            return fail(kGuardSetting, "takes a hex word, such as 5A7C");
        }
        options.config.guardWord = *guard;
    }
    options.programArgs.insert(options.programArgs.end(), args.begin() + static_cast<long>(i),
                               args.end());
    return options;
}

}  // namespace km7::simtool
