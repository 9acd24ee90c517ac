/*
 * RunToExit turns the exception thrown by the installed exit handler into a return value, and its
 * guard clears the handler on either way out.
 */
#include "tests/support/exit_capture.hpp"

#include "platform/exit.hpp"

namespace km7::test {

ThrowingExit::ThrowingExit() { SetExitHandler(ThrowingExitHandler); }

ThrowingExit::~ThrowingExit() { SetExitHandler(nullptr); }

std::optional<int> RunToExit(const std::function<void()>& body) {
    ThrowingExit handler;
    try {
        body();
    } catch (const ProgramExited& exited) {
        return exited.status;
    }
    return std::nullopt;
}

}  // namespace km7::test
