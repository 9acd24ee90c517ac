// Runs the km7-image tool as a process, as the people preparing images do.
#pragma once

#include <string>
#include <vector>

#include "tests/support/tool_run.hpp"

namespace km7::test {

// build/km7-image with these arguments, standard input empty.
inline ToolRun RunImageTool(const std::vector<std::string>& args) {
    return RunTool("km7-image", args);
}

}  // namespace km7::test
