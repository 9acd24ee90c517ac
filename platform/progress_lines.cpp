#include "platform/progress_lines.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/fd_write.hpp"
#include "platform/tool_name.hpp"

namespace km7 {
namespace {

int linesFd = -1;

}  // namespace

void SendProgressLinesTo(int fd) { linesFd = fd; }

void ProgressLine(const char* format, ...) {
    if (linesFd < 0) {
        return;
    }
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // One write per line: the line never mixes with other output on the same terminal.
    const std::string line = std::string(ToolName()) + ": " + text + "\n";
    WriteAll(linesFd, line.data(), line.size());
}

}  // namespace km7
