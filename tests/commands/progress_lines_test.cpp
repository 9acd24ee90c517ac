// The progress lines a terminal that cannot show the screen gets while a run goes: the drive's
// position, the chip, each window's erase and write, every tenth of the percentage, the chip
// saved first, a restart and the read-back, one line each, in the order the run takes them.
#include <fcntl.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/progress_lines.hpp"
#include "tests/commands/update_fixture.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

// One simulated run: the drive, chip, image and fault to set up, the arguments to run with, and
// every line that must come out.
struct LinesCase {
    const char* what;
    int position;  // where the simulated drive sits, 1-4
    int row;       // the chip-table row
    int windows;   // of the image FW.KBN; 0: none
    // Text for sim::ParseFault, or null for a run without a fault.
    const char* fault;
    std::vector<std::string> command;
    // With two windows the percentage starts at 3 and the second window at 15, so 10% follows the
    // first window and 20% the second.
    std::vector<std::string> lines;  // without the "km7: " in front
};

// googletest finds this by argument lookup and names a failing case by its text; without it the
// struct would be printed as raw bytes.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.what; }

const char kSst040[] = "chip SST(SST39LV/VF040)(+3.3V), 512 KB";

// The percentage runs 12 points a window from 03: a window whose values reach a tenth
// (10, 20, ...) is followed by that tenth's line, 40 and 50 both in the fourth.
const LinesCase kCases[] = {
    {"eight windows at the primary master",
     1,
     10,
     8,
     nullptr,
     {"fw", "b"},
     {"drive found at PRIMARY MASTER",
      kSst040,
      "window 1 of 8: erasing",
      "window 1 of 8: writing",
      "10%",
      "window 2 of 8: erasing",
      "window 2 of 8: writing",
      "20%",
      "window 3 of 8: erasing",
      "window 3 of 8: writing",
      "30%",
      "window 4 of 8: erasing",
      "window 4 of 8: writing",
      "40%",
      "50%",
      "window 5 of 8: erasing",
      "window 5 of 8: writing",
      "60%",
      "window 6 of 8: erasing",
      "window 6 of 8: writing",
      "70%",
      "window 7 of 8: erasing",
      "window 7 of 8: writing",
      "80%",
      "window 8 of 8: erasing",
      "window 8 of 8: writing",
      "90%",
      "reading the flash back"}},
    {"one window at the secondary master",
     3,
     10,
     1,
     nullptr,
     {"fw", "b"},
     {"drive found at SECONDARY MASTER", kSst040, "window 1 of 1: erasing",
      "window 1 of 1: writing", "10%", "reading the flash back"}},
    {"one window at a position given on the command line",
     3,
     10,
     1,
     nullptr,
     {"fw", "3", "b"},
     {"drive at SECONDARY MASTER, as given", kSst040, "window 1 of 1: erasing",
      "window 1 of 1: writing", "10%", "reading the flash back"}},
    {"a whole-chip-erase chip is erased before its first window only",
     2,
     42,
     2,
     nullptr,
     {"fw", "b"},
     {"drive found at PRIMARY SLAVE", "chip ATMEL(AT49F001N), 128 KB", "window 1 of 2: erasing",
      "window 1 of 2: writing", "10%", "window 2 of 2: writing", "20%", "reading the flash back"}},
    {"a failed erase starts the whole image again",
     1,
     10,
     2,
     "erase-fail=11",
     {"fw", "b"},
     {"drive found at PRIMARY MASTER", kSst040, "window 1 of 2: erasing",
      "restart 1: the whole image again", "window 1 of 2: erasing", "window 1 of 2: writing", "10%",
      "window 2 of 2: erasing", "window 2 of 2: writing", "20%", "reading the flash back"}},
    {"the chip saved first, then written: the percentage climbs again",
     4,
     10,
     1,
     nullptr,
     {"--backup", "old", "fw", "b"},
     {"drive found at SECONDARY SLAVE", kSst040, "saving the chip", "10%", "20%", "30%", "40%",
      "50%", "60%", "70%", "80%", "90%", "window 1 of 1: erasing", "window 1 of 1: writing", "10%",
      "reading the flash back"}},
    {"the chip read alone",
     1,
     10,
     0,
     nullptr,
     {"--read", "old"},
     {"drive found at PRIMARY MASTER", kSst040, "saving the chip", "10%", "20%", "30%", "40%",
      "50%", "60%", "70%", "80%", "90%"}},
};

// Stands a pipe in for the terminal: the run writes its lines into one end, and the test reads
// them from the other once the run is over.
class ProgressLinesTest : public UpdateTest, public ::testing::WithParamInterface<LinesCase> {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        // Non-blocking at both ends: a read of the emptied pipe returns at once although the write
        // end is still open, and a write to a full pipe fails instead of hanging the
        // single-threaded test.
        ASSERT_EQ(pipe2(lines_, O_NONBLOCK), 0);
        SendProgressLinesTo(lines_[1]);
    }
    void TearDown() override {
        // Detached before the descriptors are closed, since their numbers may be given to the next
        // file opened and a later line would land there.
        SendProgressLinesTo(-1);
        close(lines_[0]);
        close(lines_[1]);
        UpdateTest::TearDown();
    }

    // Drains the pipe, so a second call returns only what was sent since the first.
    std::vector<std::string> LinesSent() {
        std::string text;
        char bytes[4096];
        ssize_t n;
        // Ends on -1 when the pipe is empty. End of file, a 0, cannot come here because this
        // process still holds the write end.
        while ((n = read(lines_[0], bytes, sizeof bytes)) > 0) {
            text.append(bytes, static_cast<std::size_t>(n));
        }
        return SplitLines(text);
    }

    // They stay -1 if pipe2 fails. TearDown still runs then, and closing -1 does nothing but
    // return an error.
    int lines_[2] = {-1, -1};
    FreshDirectory directory_{"lines"};
};

TEST_P(ProgressLinesTest, TellEveryStepInTheOrderOfTheRun) {
    const LinesCase& c = GetParam();
    sim::SimConfig config;
    config.drives[0].position = c.position;
    config.chip.row = c.row;
    if (c.fault != nullptr) {
        config.faults.push_back(sim::ParseFault(c.fault));
    }
    // The case with 0 windows only reads the chip, so no image is written for it.
    if (c.windows > 0) {
        TestImage image(c.windows);
        image.PlaceIdentity(0x100, Identity{});
        image.WriteBinary("FW.KBN");
    }

    UpdateRun run = Run(config, c.command);

    ASSERT_EQ(run.status, std::optional<int>(0));
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) {
        expected.push_back("km7: " + line);
    }
    // The lists are compared whole, so a line that is missing, extra or out of order fails the
    // case.
    EXPECT_EQ(LinesSent(), expected);
}

// No name generator is given, so the cases are numbered from 0 in the table's order, and inserting
// one renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Runs, ProgressLinesTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace km7::test
