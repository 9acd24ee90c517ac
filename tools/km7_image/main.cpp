// km7-image: prepares and checks firmware images before they are flashed, with the update's
// own readers. Exit status 0 done, 1 an image it cannot read, build or write (for info also
// one the update would refuse), 2 a command line it cannot take, 3 an output that is there
// already, left as it was.
//
// Errors: whatever cannot be done throws, UsageError for a command line it cannot take,
// ToolError for an image it cannot read, build or write and OutputExists for an output it does
// not replace, with a message that names the option or file and the reason; main catches them
// once and turns them into the exit status. The same style as km7-sim and the simulator
// (std::invalid_argument, std::runtime_error), with types of its own because its failures end
// with different statuses.
#include <cstdio>
#include <exception>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "tools/km7_image/commands.hpp"
#include "tools/km7_image/errors.hpp"
#include "ui/command_line.hpp"

namespace {

using km7::imagetool::kHelp;
using km7::imagetool::kStatusFailed;
using km7::imagetool::kStatusOutputExists;
using km7::imagetool::kStatusUsage;

using Command = int (*)(const std::vector<std::string>&);

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(kHelp, stderr);
        return kStatusUsage;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args[0] == "--version") {
        std::printf("km7-image %s\n", km7::kVersion);
        return 0;
    }
    const std::map<std::string, Command> commands = {
        {"info", km7::imagetool::RunInfo},
        {"make", km7::imagetool::RunMake},
        {"convert", km7::imagetool::RunConvert},
    };
    auto command = commands.find(args[0]);
    if (command == commands.end()) {
        std::fprintf(stderr, "km7-image: unknown command \"%s\"\n%s", args[0].c_str(), kHelp);
        return kStatusUsage;
    }
    const std::string& name = command->first;
    try {
        return command->second({args.begin() + 1, args.end()});
    } catch (const km7::imagetool::UsageError& error) {
        std::fprintf(stderr, "km7-image %s: %s (km7-image %s --help)\n", name.c_str(), error.what(),
                     name.c_str());
        return kStatusUsage;
    } catch (const km7::imagetool::ToolError& error) {
        std::fprintf(stderr, "km7-image %s: %s\n", name.c_str(), error.what());
        return kStatusFailed;
    } catch (const km7::imagetool::OutputExists& error) {
        std::fprintf(stderr, "km7-image %s: %s\n", name.c_str(), error.what());
        return kStatusOutputExists;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "km7-image %s: out of memory\n", name.c_str());
        return kStatusFailed;
    } catch (const std::exception& error) {
        // Whatever the library reports (a file system error): a message, never an abort.
        std::fprintf(stderr, "km7-image %s: %s\n", name.c_str(), error.what());
        return kStatusFailed;
    }
}
