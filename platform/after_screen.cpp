/*
 * Formats the line at the call and queues the finished text as an exit notice, so the arguments
 * need not live until exit.
 */
#include "platform/after_screen.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/exit.hpp"

namespace km7 {

void SayAfterScreen(const char* pcFormat, ...) {
    va_list args;
    va_start(args, pcFormat);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pcFormat, args);
    va_end(args);
    std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(line.data(), line.size() + 1, pcFormat, again);
    va_end(again);
    AddExitNotice("km7: " + line + "\n");
}

}  // namespace km7
