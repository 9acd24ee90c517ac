// What the user sees and types: the one set-up call of the tools. When standard output is a
// terminal that can show the screen (a known TERM, at least 80 x 24 cells) the console is
// mirrored to it, else the final screen is printed as plain text at exit; any other terminal
// gets progress lines on standard error while the program runs, and a one-line warning first
// when it is too small; when standard input is a terminal it becomes the keyboard; a screen
// dump is written at exit when asked for. Call it before adding exit actions that print: the
// terminal is back to normal by the time they run. Later calls do nothing.
#pragma once

#include <string>

namespace km7 {

struct FrontEndOptions {
    std::string screenDumpPath;  // empty: no screen dump
};

void StartConsoleFrontEnd(const FrontEndOptions& options);

}  // namespace km7
