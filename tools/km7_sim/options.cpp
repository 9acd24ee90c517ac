/*
 * Turns the argument list into an Options. getopt_long scans it against one table that joins the
 * simulator's options with the program's, and TakeOption stores the value of each simulator option
 * found. The scan ends at the first program option, at an argument that is no option, or after
 * "--"; what follows is copied to programArgs as it stands. Refusals go through Refuse, and the
 * loop puts the option's name before those of a value. The guard words are settled only after the
 * scan, since they depend on which options were given. The scan's position lives in getopt's
 * globals, so two scans must not overlap.
 */
#include "tools/km7_sim/options.hpp"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "drive/guard_word.hpp"
#include "platform/arg_vector.hpp"
#include "platform/getopt_message.hpp"
#include "sim/chip_catalog.hpp"
#include "ui/command_line.hpp"

namespace km7::simtool {
namespace {

// Values of the long options, above every character that getopt returns.
enum OptionId : int {
    kDrive = 256,
    kChip,
    kFlashIn,
    kFlashOut,
    kTrace,
    kScreen,
    kReport,
    kLog,
    kFault,
    kGuard,
    kDriveGuard,
    kRealtime,
    kSpeed,
    kHelp,
    kVersion,
    // The program's own options, in the order of their table: they begin the program's
    // command line.
    kProgramOption,
};

// The null third member makes getopt_long return the fourth, which is the id that TakeOption
// switches on.
constexpr option kSimOptions[] = {
    {"drive", required_argument, nullptr, kDrive},
    {"chip", required_argument, nullptr, kChip},
    {"flash-in", required_argument, nullptr, kFlashIn},
    {"flash-out", required_argument, nullptr, kFlashOut},
    {"trace", required_argument, nullptr, kTrace},
    {"screen", required_argument, nullptr, kScreen},
    {"report", required_argument, nullptr, kReport},
    {"log", required_argument, nullptr, kLog},
    {"fault", required_argument, nullptr, kFault},
    {"guard", required_argument, nullptr, kGuard},
    {"drive-guard", required_argument, nullptr, kDriveGuard},
    {"realtime", no_argument, nullptr, kRealtime},
    {"speed", required_argument, nullptr, kSpeed},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
};

// The simulator's options, then the program's, then the end mark getopt_long looks for.
const std::vector<option>& LongOptions() {
    // Built once and kept, so the pointer that getopt_long gets stays valid from call to call.
    static const std::vector<option> options = [] {
        std::vector<option> all(std::begin(kSimOptions), std::end(kSimOptions));
        int id = kProgramOption;
        for (const ProgramOption& program : kProgramOptions) {
            // Ids run on from kProgramOption in table order, so `id >= kProgramOption` is enough
            // to tell a program option. The name is entered without its dashes, as getopt wants
            // it: "--backup" becomes "backup".
            all.push_back({program.pcOption + 2, required_argument, nullptr, id++});
        }
        all.push_back({nullptr, 0, nullptr, 0});
        return all;
    }();
    return options;
}

// Takes the text only when strtol uses it up: "12x" stops at the x and is refused. `out` is
// written on success alone.
bool ParseNumber(const std::string& text, int base, long min, long max, long* out) {
    if (text.empty()) {
        return false;
    }
    // strtol sets errno on overflow but does not clear it, so an old error would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || value < min || value > max) {
        return false;
    }
    *out = value;
    return true;
}

// Four characters leave room for a prefix, which strtol skips in base 16: "BF" and "0xBF" both
// give 191, while "000BF" is refused for its length.
bool ParseHexByte(const std::string& text, BYTE* out) {
    long value = 0;
    if (text.size() > 4 || !ParseNumber(text, 16, 0, 0xFF, &value)) {
        return false;
    }
    *out = static_cast<BYTE>(value);
    return true;
}

[[noreturn]] void Refuse(const std::string& why) { throw std::invalid_argument(why); }

// Reads POSITION[=PRODUCT[,REVISION]]. A part that is not given leaves the drive's own default in
// place.
void ParseDrive(const std::string& value, sim::DriveConfig* drive) {
    std::size_t equals = value.find('=');
    long position = 0;
    if (!ParseNumber(value.substr(0, equals), 10, 1, 4, &position)) {
        Refuse("the position must be 1 to 4");
    }
    drive->position = static_cast<int>(position);
    if (equals == std::string::npos) {
        return;
    }
    // PRODUCT[,REVISION]: a product may hold a comma of its own when a revision follows.
    std::string product = value.substr(equals + 1);
    // The last comma splits: "2=AB,CD,1.0" gives product "AB,CD" and revision "1.0". A product
    // with a comma therefore needs a revision after it, or its tail is taken for one.
    const std::size_t comma = product.rfind(',');
    if (comma != std::string::npos) {
        std::string revision = product.substr(comma + 1);
        product.resize(comma);
        if (revision.empty() || revision.size() > 4) {
            Refuse("the revision has 1 to 4 characters");
        }
        // Identity fields have a fixed width and are filled with blanks: "1.0" becomes "1.0 ", and
        // the product is filled to 16.
        revision.resize(4, ' ');
        drive->identity.revision = revision;
    }
    if (product.empty() || product.size() > 16) {
        Refuse("the product has 1 to 16 characters");
    }
    product.resize(16, ' ');
    drive->identity.product = product;
}

// Without a colon the value is a row of the chip table; with one it is a pair of ids, so "BF:D7"
// gives 0xBF and 0xD7. "BF:" is refused, because ParseNumber takes no empty text.
void ParseChip(const std::string& value, sim::ChipConfig* chip) {
    std::size_t colon = value.find(':');
    if (colon == std::string::npos) {
        long row = 0;
        if (!ParseNumber(value, 10, 0, sim::kChipRowCount - 1, &row)) {
            Refuse("a chip-table row is 0 to " + std::to_string(sim::kChipRowCount - 1) +
                   " (--chip list shows them)");
        }
        chip->row = static_cast<int>(row);
        return;
    }
    BYTE manu = 0;
    BYTE dev = 0;
    if (!ParseHexByte(value.substr(0, colon), &manu) ||
        !ParseHexByte(value.substr(colon + 1), &dev)) {
        Refuse("MANU:DEV takes two hex bytes, such as BF:D7");
    }
    chip->ids = std::make_pair(manu, dev);
}

bool ParseSpeed(const std::string& value, double* speed) {
    char* end = nullptr;
    *speed = std::strtod(value.c_str(), &end);
    // "nan" is refused as well, since both comparisons are false for it. `*speed` has been written
    // even when the result is false, so the caller passes a local variable.
    return end != value.c_str() && *end == '\0' && *speed >= 0.1 && *speed <= 100.0;
}

// The value of one option into `options`; std::invalid_argument with the reason when the
// value makes no sense.
void TakeOption(int id, const std::string& value, bool* firstDrive, bool* guardGiven,
                Options* options) {
    switch (id) {
        case kDrive: {
            sim::DriveConfig drive;
            ParseDrive(value, &drive);
            // The first --drive replaces the drives that the configuration starts with; later ones
            // add to it.
            if (*firstDrive) {
                options->config.drives.clear();
                *firstDrive = false;
            }
            options->config.drives.push_back(drive);
            return;
        }
        case kChip:
            if (value == "list") {
                options->listChips = true;
                return;
            }
            ParseChip(value, &options->config.chip);
            return;
        case kFault:
            options->config.faults.push_back(sim::ParseFault(value));
            return;
        case kGuard:
        case kDriveGuard: {
            std::optional<WORD> guard = ParseGuardWord(value.c_str());
            if (!guard) {
                Refuse("takes a hex word, such as 5A7C");
            }
            // --drive-guard leaves guardGiven alone, so the setting can still supply the program's
            // word.
            if (id == kDriveGuard) {
                options->driveGuard = *guard;
                return;
            }
            options->programGuard = *guard;
            *guardGiven = true;
            return;
        }
        case kSpeed: {
            double speed = 0;
            if (!ParseSpeed(value, &speed)) {
                Refuse("takes a number from 0.1 to 100");
            }
            options->speed = speed;
            return;
        }
        case kFlashIn:
            options->flashIn = value;
            return;
        case kFlashOut:
            options->flashOut = value;
            return;
        case kTrace:
            options->tracePath = value;
            options->config.recordTrace = true;
            return;
        case kScreen:
            options->screenPath = value;
            return;
        case kReport:
            options->reportPath = value;
            return;
        case kLog:
            options->logPath = value;
            return;
        case kRealtime:
            options->realtime = true;
            return;
        case kHelp:
            options->help = true;
            return;
        // Only kVersion gets here: the other simulator options have their cases, and the loop in
        // ParseOptions keeps the program's options to itself.
        default:
            options->version = true;
            return;
    }
}

// What getopt could not take, from the argument it stopped at; an ambiguous abbreviation is
// told with the options it could stand for.
std::string RefusalOf(int result, const std::string& stoppedAt) {
    // When GetoptMessage has no text, the name is either unknown or ambiguous, and the table
    // decides which: "--flash" matches both '--flash-in' and '--flash-out'.
    if (std::optional<std::string> message = GetoptMessage(result, stoppedAt, kDrive)) {
        return *message;
    }
    const std::string name = stoppedAt.substr(0, stoppedAt.find('='));
    std::string possibilities;
    for (const option& entry : LongOptions()) {
        if (entry.name != nullptr && name.size() > 2 &&
            std::string_view(entry.name).starts_with(name.substr(2))) {
            possibilities += std::string(" '--") + entry.name + "'";
        }
    }
    // Each entry begins with a space, so a space after index 0 means at least two matches.
    if (possibilities.find(' ', 1) != std::string::npos) {
        return "option '" + name + "' is ambiguous; possibilities:" + possibilities;
    }
    return "unrecognized option '" + name + "'";
}

// Looks the name up from the id, because getopt_long also accepts abbreviations: messages and the
// program then get the full name.
const char* OptionName(int id) {
    for (const option& entry : LongOptions()) {
        if (entry.val == id) {
            return entry.name;
        }
    }
    return "";
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args, const char* guardSetting) {
    Options options;
    bool firstDrive = true;
    bool guardGiven = false;

    // getopt skips element 0, so a name must stand there. It also makes optind an index into
    // `strings`.
    std::vector<std::string> strings{"km7-sim"};
    strings.insert(strings.end(), args.begin(), args.end());
    ArgVector argv(strings);  // a copy: the program takes its part of `strings`
    const int argc = argv.Count();

    // "+": stop at the first program argument; ":": a missing value is told apart.
    optind = 0;  // a fresh scan of a new argument vector
    opterr = 0;
    for (;;) {
        const int id = getopt_long(argc, argv.Data(), "+:", LongOptions().data(), nullptr);
        if (id == -1) {
            break;
        }
        if (id == '?' || id == ':') {
            // getopt has already moved past the argument it could not take, hence the one before
            // optind.
            Refuse(RefusalOf(id, argv.Data()[optind - 1]) + " (see --help)");
        }
        const std::string value = optarg != nullptr ? optarg : "";
        const std::string name = std::string("--") + OptionName(id);
        // Both "--backup=NAME" and "--backup NAME" are handed on as two strings. An empty value
        // passes too, as the check below covers the simulator's options alone.
        if (id >= kProgramOption) {
            // Handed on as the program takes it, "--backup NAME", with the rest after it.
            options.programArgs.insert(options.programArgs.end(), {name, value});
            break;
        }
        // optarg tells "--trace=", which is refused, from "--realtime", which has no value to
        // give.
        if (optarg != nullptr && value.empty()) {
            Refuse(name + ": needs a value");
        }
        try {
            TakeOption(id, value, &firstDrive, &guardGiven, &options);
        } catch (const std::invalid_argument& why) {
            Refuse(name + ": " + why.what());
        }
    }

    // Checked after the scan, so that --speed may come before --realtime.
    if (options.speed && !options.realtime) {
        Refuse("--speed: only with --realtime (without it the run takes no real time)");
    }
    // The setting is not even parsed when --guard was given, so a bad one does no harm then.
    if (!guardGiven && guardSetting != nullptr) {
        std::optional<WORD> guard = ParseGuardWord(guardSetting);
        if (!guard) {
            Refuse(std::string(kGuardSetting) + ": takes a hex word, such as 5A7C");
        }
        options.programGuard = *guard;
    }
    // Must follow the lines above, as it falls back on the final program word: --guard 1234 alone
    // gives both sides 0x1234; adding --drive-guard 5A7C changes the drive's only.
    options.config.guardWord = options.driveGuard.value_or(options.programGuard);
    // "+" keeps getopt from reordering, so optind fits `strings` as well. For --chip 3 --backup
    // NAME 1 it is 5, and programArgs becomes km7 --backup NAME 1.
    options.programArgs.insert(options.programArgs.end(), strings.begin() + optind, strings.end());
    return options;
}

}  // namespace km7::simtool
