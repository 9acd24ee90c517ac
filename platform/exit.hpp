// The process exit. Exit actions (terminal restore, final screen, screen dump) run first, in
// the order they were registered, each once; then the process ends with the low 8 bits of the
// status.
// Tests install a handler that throws ProgramExited, so that every way out can be run
// in-process.
#pragma once

#include <functional>
#include <string>

namespace km7 {

struct ProgramExited {
    int status;  // low 8 bits, as the caller of the program sees it
};

using ExitHandler = std::function<void(int status)>;

// Installs the handler that ends the run; an empty handler restores the process exit.
// A handler must not return; if it does, the process ends all the same.
void SetExitHandler(ExitHandler handler);
// Throws ProgramExited{status}: the handler tests use.
void ThrowingExitHandler(int status);

void AddExitAction(std::function<void(int status)> action);
// `text` on standard error at exit, after the actions added before it (the terminal is back).
void AddExitNotice(std::string text);
void ClearExitActions();

[[noreturn]] void ProgramExit(int status);

}  // namespace km7
