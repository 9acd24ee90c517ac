// Runs one of the built tools as a process, standard input empty, output captured.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace km7::test {

struct ToolRun {
    int status = -1;  // exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// build/<tool>, or <tool> in the folder KM7_BUILD_DIR names when it is set.
std::string ToolPath(const std::string& tool);

// Starts build/<tool> with these arguments, standard input empty and its output thrown away,
// and returns without waiting: the process id, or -1 when it could not be started.
pid_t StartTool(const std::string& tool, const std::vector<std::string>& args);

// build/<tool> with these arguments; `environment` entries ("NAME=value") are added to, or
// replace, the test's own environment.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::vector<std::string>& environment = {});

std::string ReadFileBytes(const std::string& path);
// The lines of `text`, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace km7::test
