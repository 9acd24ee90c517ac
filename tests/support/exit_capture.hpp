// In-process runs of code that ends the program: the exit handler throws instead, and the
// status is returned to the test.
#pragma once

#include <functional>
#include <optional>

namespace km7::test {

// Installs the throwing exit handler for its lifetime.
class ThrowingExit {
public:
    ThrowingExit();
    ~ThrowingExit();
    ThrowingExit(const ThrowingExit&) = delete;
    ThrowingExit& operator=(const ThrowingExit&) = delete;
};

// Runs `body`; the exit status if it ended the program, empty if it returned.
std::optional<int> RunToExit(const std::function<void()>& body);

}  // namespace km7::test
