// Runs one of the built tools as a process, standard input empty, output captured.
#pragma once

#include <string>
#include <vector>

namespace km7::test {

struct ToolRun {
    int status = -1;  // exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// build/<tool> with these arguments; `environment` entries ("NAME=value") are added to, or
// replace, the test's own environment.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::vector<std::string>& environment = {});

std::string ReadFileBytes(const std::string& path);
// The lines of `text`, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace km7::test
