// Runs the km7-image tool as a process, as the people preparing images do.
#pragma once

#include <string>
#include <vector>

namespace km7::test {

struct ToolRun {
    int status = -1;  // exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// build/km7-image with these arguments, standard input empty.
ToolRun RunImageTool(const std::vector<std::string>& args);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace km7::test
