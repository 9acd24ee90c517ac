// The program's entry on a refused command line: the usage text, status 1, no port touched.
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/recording_bus.hpp"
#include "program/program.hpp"
#include "tests/commands/update_fixture.hpp"
#include "tests/support/exit_capture.hpp"

namespace km7::test {
namespace {

using MainUsageTest = UpdateTest;

TEST_F(MainUsageTest, RefusedCommandLinesShowUsageAndTouchNoPort) {
    const std::vector<std::vector<std::string>> forms = {
        {}, {"fw", "1", "b", "x"}, {"/?"}, {"/?", "3"}};
    for (const auto& form : forms) {
        SetUp();
        RecordingBus bus;
        PortBus* previous = InstallPortBus(&bus);
        std::vector<std::string> storage{"km7"};
        storage.insert(storage.end(), form.begin(), form.end());
        std::vector<char*> argv;
        for (std::string& arg : storage) {
            argv.push_back(arg.data());
        }
        std::optional<int> status =
            RunToExit([&] { km7::main(static_cast<int>(argv.size()), argv.data()); });
        InstallPortBus(previous);

        EXPECT_EQ(status, std::optional<int>(1)) << form.size();
        EXPECT_TRUE(bus.Events().empty());
        EXPECT_EQ(Text(1, 4, 36), "Usage: km7 <FILENAME> [IDE port] [B]");
        // The main screen, with a forced position's name, was cleared away.
        EXPECT_EQ(Screen().RowText(9).find("SECONDARY"), std::string::npos);
        EXPECT_EQ(Screen().RowText(1).find("E-IDE/ATAPI QELT"), std::string::npos);
        EXPECT_EQ(Screen().cursorX, 1);
        EXPECT_EQ(Screen().cursorY, 13);
        EXPECT_EQ(Screen().shape, CursorShape::kNormal);
    }
}

}  // namespace
}  // namespace km7::test
