// The program's entry. Never returns: it ends the process with 0 after an update, 1 after the
// usage text, 2 after a refused command line, 240-255 after a fatal error.
#pragma once

#include "ui/command_line.hpp"

namespace km7 {

// The command line read once, then run.
[[noreturn]] int main(int iArgc, char** ppcArgv);
// One run of a command line read before: the screen, the command, the exit.
[[noreturn]] void RunRequest(const CommandRequest& request);
// A refused command line ends here, with its reason on standard error and status 2, before
// the screen and any port; any other request returns.
void EndIfRefused(const CommandRequest& request);

// The console cleared and no heap fault armed, as in a fresh process, for runs of main
// in-process; everything else a run holds comes fresh with its RunState.
void ResetProgramState();

}  // namespace km7
