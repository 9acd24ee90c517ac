// km7-image's commands in-process on any command line and any input file: each ends with its
// result (for info, the update's verdict) or with the tool's own usage, image or output error,
// never with another exception, and leaves no file open and no image bank allocated. The input's
// lines up to the first NUL byte are the arguments, in which "%i" names the input file and
// "%o" an output's stem, both in the work folder; the rest of the input is the file's contents.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/heap.hpp"
#include "tests/fuzz/reader_run.hpp"
#include "tests/fuzz/work_folder.hpp"
#include "tools/km7_image/commands.hpp"
#include "tools/km7_image/errors.hpp"

namespace {

constexpr std::size_t kMaxArguments = 16;

std::string Substituted(std::string arg) {
    // Relative to the work folder, where the commands run.
    const std::string input = "in";
    const std::string output = "out";
    for (std::size_t at = 0; (at = arg.find('%', at)) != std::string::npos;) {
        if (at + 1 < arg.size() && (arg[at + 1] == 'i' || arg[at + 1] == 'o')) {
            const std::string& path = arg[at + 1] == 'i' ? input : output;
            arg.replace(at, 2, path);
            at += path.size();
        } else {
            ++at;
        }
    }
    return arg;
}

std::vector<std::string> Arguments(const std::string& text) {
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start <= text.size() && args.size() < kMaxArguments) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        args.push_back(Substituted(text.substr(start, end - start)));
        start = end + 1;
    }
    return args;
}

// An argument that is an absolute name, or that climbs out of the work folder, could make a
// command write or replace a file anywhere: an input with one is not run. Names below the
// folder and dates such as 2003/06/30 are.
bool StaysInWorkFolder(const std::vector<std::string>& args) {
    return std::none_of(args.begin(), args.end(), [](const std::string& arg) {
        return arg.starts_with('/') || arg.find("=/") != std::string::npos ||
               arg.find("..") != std::string::npos;
    });
}

int RunCommand(const std::vector<std::string>& args) {
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "info") {
        return km7::imagetool::RunInfo(rest);
    }
    if (args[0] == "make") {
        return km7::imagetool::RunMake(rest);
    }
    if (args[0] == "convert") {
        return km7::imagetool::RunConvert(rest);
    }
    return km7::imagetool::kStatusUsage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using km7::fuzz::ClearWorkFolder;
    using km7::fuzz::InWorkFolder;
    using km7::fuzz::Require;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    if (split == std::string::npos) {
        return 0;
    }
    ClearWorkFolder();
    int status = km7::imagetool::kStatusUsage;
    {
        // Inside it, a relative name the fuzzer makes up lands there too, and goes with it.
        const InWorkFolder inside;
        std::ofstream("in", std::ios::binary) << input.substr(split + 1);
        const std::vector<std::string> args = Arguments(input.substr(0, split));
        try {
            status = StaysInWorkFolder(args) ? RunCommand(args) : km7::imagetool::kStatusUsage;
        } catch (const km7::imagetool::UsageError&) {
        } catch (const km7::imagetool::ToolError&) {
        } catch (const km7::imagetool::OutputExists&) {
        }
    }
    // info returns 1 for an image the update would refuse.
    Require(status == 0 || status == km7::imagetool::kStatusFailed ||
                status == km7::imagetool::kStatusUsage ||
                status == km7::imagetool::kStatusOutputExists,
            "a command returned a status other than 0, 1, 2 or 3");
    Require(km7::OpenFileCount() == 0, "a file was left open");
    Require(km7::HeapLiveBlocks() == 0, "an image bank was lost");
    return 0;
}
