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

void ClearExitActions() { actions.clear(); }

void ProgramExit(int status) {
    int reported = status & 0xFF;
    if (handler) {
        handler(reported);
    }
    for (auto& action : actions) {
        action(reported);
    }
    std::fflush(nullptr);
    std::exit(reported);
}

}  // namespace km7
