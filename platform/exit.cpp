#include "platform/exit.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace km7 {
namespace {

ExitHandler handler;
std::vector<std::function<void(int)>> actions;

}  // namespace

void SetExitHandler(ExitHandler newHandler) { handler = std::move(newHandler); }

void ThrowingExitHandler(int status) { throw ProgramExited{status}; }

void AddExitAction(std::function<void(int status)> action) { actions.push_back(std::move(action)); }

void AddExitNotice(std::string text) {
    // The screen written before it is still in the buffer of standard output: out first, so
    // that the notice follows it where both streams meet (a log, a pipe, a terminal).
    AddExitAction([text = std::move(text)](int) {
        std::fflush(stdout);
        std::fputs(text.c_str(), stderr);
    });
}

void ClearExitActions() { actions.clear(); }

void ProgramExit(int status) {
    int reported = status & 0xFF;
    // Taken out before they run: an action that ends the program again does not run them twice.
    std::vector<std::function<void(int)>> pending;
    pending.swap(actions);
    for (auto& action : pending) {
        action(reported);
    }
    if (handler) {
        handler(reported);
    }
    std::fflush(nullptr);
    std::exit(reported);
}

}  // namespace km7
