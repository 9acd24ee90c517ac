// The process exit: the status the caller sees, the exit actions, and the handler tests use.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/exit.hpp"
#include "tests/support/exit_capture.hpp"

namespace km7 {
namespace {

// ProgramExit cuts the status to its low 8 bits, runs the registered actions with it in order, and
// then ends the process or goes to the handler through which RunToExit gets the status back. The
// list of actions is global, so it is emptied before and after each test.
class ExitTest : public ::testing::Test {
protected:
    void SetUp() override { ClearExitActions(); }
    void TearDown() override { ClearExitActions(); }
};

TEST_F(ExitTest, TheCallerSeesTheLow8BitsOfTheStatus) {
    for (auto [status, seen] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{255, 255},
                                std::pair{256, 0}, std::pair{0x1F0, 0xF0}, std::pair{-1, 255}}) {
        EXPECT_EQ(test::RunToExit([status] { ProgramExit(status); }), seen) << status;
    }
}

TEST_F(ExitTest, ActionsRunInTheirOrderWithTheStatusOnceBeforeTheHandler) {
    std::vector<int> seen;
    AddExitAction([&seen](int status) { seen.push_back(status); });
    AddExitAction([&seen](int status) { seen.push_back(status + 1000); });
    EXPECT_EQ(test::RunToExit([] { ProgramExit(0x1F1); }), 0xF1);
    // 0x1F1 is cut to 0xF1 before the actions see it.
    EXPECT_EQ(seen, (std::vector<int>{0xF1, 0xF1 + 1000}));

    EXPECT_EQ(test::RunToExit([] { ProgramExit(2); }), 2);
    EXPECT_EQ(seen.size(), 2u);  // the actions have run already
}

TEST_F(ExitTest, AnActionThatEndsTheProgramAgainDoesNotRunTheActionsTwice) {
    int runs = 0;
    AddExitAction([&runs](int) {
        ++runs;
        // The inner exit takes over: its 3 is what the caller sees, not 250.
        ProgramExit(3);
    });
    EXPECT_EQ(test::RunToExit([] { ProgramExit(250); }), 3);
    EXPECT_EQ(runs, 1);
}

TEST_F(ExitTest, WithoutAHandlerTheProcessEndsWithTheLow8BitsAfterTheActions) {
    // The statement runs in a child process, so its action never enters this process's list.
    EXPECT_EXIT(
        {
            AddExitAction([](int status) { std::fprintf(stderr, "action saw %d\n", status); });
            ProgramExit(0x1F2);
        },
        ::testing::ExitedWithCode(0xF2), "action saw 242");
}

}  // namespace
}  // namespace km7
