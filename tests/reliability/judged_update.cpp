/*
 * Runs a whole update in-process against a simulator and judges the state it leaves behind. Run
 * puts a recording bus between the program and the simulator, captures the exit status, then
 * compares the last four port cycles, the open files, the live heap blocks and the recorded
 * violations with what a tidy end requires. The simulator is kept in the fixture, so a test calls
 * Run first and only then looks at Sim() or the screen expectations. The free functions build the
 * images and expected flash contents that tests compare with the result.
 */
#include "tests/reliability/judged_update.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/heap.hpp"
#include "program/program.hpp"
#include "tests/reliability/tail_bus.hpp"
#include "tests/support/exit_capture.hpp"
#include "tests/support/sim_request.hpp"

namespace km7::test {
namespace {

// The leave-flash-mode command: sector count 0x88, features 3, command 0x81, one status read.
void ExpectLeaveCommandLast(const std::deque<TraceEvent>& last, WORD base) {
    std::vector<std::string> seen;
    for (const TraceEvent& event : last) {
        seen.push_back(FormatTraceEvent(event));
    }
    // With base 0x1F0 the expected cycles are W8 1F2 88, W8 1F1 03, W8 1F7 81 and a read that
    // starts with R8 1F7.
    char expected[3][16];
    std::snprintf(expected[0], sizeof expected[0], "W8 %03X 88", base + 2);
    std::snprintf(expected[1], sizeof expected[1], "W8 %03X 03", base + 1);
    std::snprintf(expected[2], sizeof expected[2], "W8 %03X 81", base + 7);
    char status[16];
    std::snprintf(status, sizeof status, "R8 %03X ", base + 7);
    // A shorter tail stops here, before the indexing below. ASSERT leaves only this helper, so Run
    // still makes its remaining checks.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], expected[0]);
    EXPECT_EQ(seen[1], expected[1]);
    EXPECT_EQ(seen[2], expected[2]);
    // Seven characters cover the operation and the port; the status value that was read is left
    // open.
    EXPECT_EQ(seen[3].substr(0, 7), status);
}

// A device that never showed it is the drive gets no vendor command: the run ends with the
// look that it did not pass, the reads of the packet signature at a forced position or the
// flash-mode status at the end of a scan.
void ExpectNoVendorCommandLast(const std::deque<TraceEvent>& last, WORD base) {
    std::vector<std::string> seen;
    for (const TraceEvent& event : last) {
        // The cut drops the data value, so only the direction and port of each cycle are compared.
        seen.push_back(FormatTraceEvent(event).substr(0, 7));
    }
    char low[16];
    char high[16];
    char select[16];
    char status[16];
    std::snprintf(low, sizeof low, "R8 %03X ", base + 4);
    std::snprintf(high, sizeof high, "R8 %03X ", base + 5);
    std::snprintf(select, sizeof select, "W8 %03X ", base + 6);
    std::snprintf(status, sizeof status, "R8 %03X ", base + 7);
    ASSERT_EQ(seen.size(), 4u);
    const bool signature = seen[2] == low && seen[3] == high;
    const bool flashStatus = seen[2] == select && seen[3] == status;
    EXPECT_TRUE(signature || flashStatus) << seen[2] << "/ " << seen[3];
}

std::string Trimmed(std::string text) {
    // For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

void JudgedUpdateTest::SetUp() { ResetProgramState(); }

void JudgedUpdateTest::TearDown() { HeapClearFailure(); }

int JudgedUpdateTest::Run(sim::SimConfig config, const std::vector<std::string>& args,
                          WORD leaveBase, bool leaveSent, const BusBetween& between) {
    sim_ = std::make_unique<sim::Simulator>(std::move(config));
    const CommandRequest request = SimRequest(args);

    // The counts are baselines: blocks or files already held before the run are not charged to it.
    const int blocksBefore = HeapLiveBlocks();
    const int filesBefore = OpenFileCount();
    std::optional<int> status;
    std::unique_ptr<PortBus> middle = between ? between(*sim_) : nullptr;
    // Four cycles are kept because the leave command is three writes and one read, and both
    // helpers insist on exactly that number.
    TailBus tail(middle ? *middle : static_cast<PortBus&>(*sim_), 4);
    {
        sim::InstallSimulator installed(*sim_);
        // The bus installed before is kept and put back after the run, since tail is a local that
        // ends with this function.
        PortBus* simulator = InstallPortBus(&tail);
        status = RunToExit([&] { RunRequest(request); });
        InstallPortBus(simulator);
    }

    EXPECT_TRUE(status.has_value()) << "the program returned instead of ending";
    // A run that the image check refused never touched the drive: no cycle at all.
    if (sim_->PortCycles() != 0) {
        if (leaveSent) {
            ExpectLeaveCommandLast(tail.Last(), leaveBase);
        } else {
            ExpectNoVendorCommandLast(tail.Last(), leaveBase);
        }
    }
    EXPECT_EQ(OpenFileCount(), filesBefore) << "the image file was left open";
    EXPECT_EQ(HeapLiveBlocks(), blocksBefore) << "an image bank was not released";
    for (const sim::Violation& violation : sim_->Violations()) {
        ADD_FAILURE() << "violation at cycle " << violation.cycle << ": " << violation.reason;
    }
    return status.value_or(-1);
}

std::string JudgedUpdateTest::ErrorMessage() {
    // Offset 21 counts from 0, so it is column 22, just past the prefix that ExpectEnding reads at
    // offsets 6 to 19.
    return Trimmed(Screen().RowText(22).substr(21, 52));
}

void JudgedUpdateTest::ExpectFinished(WORD checksum) {
    char line[64];
    std::snprintf(line, sizeof line, ">>> FIRMWARE CHECK SUM CODE [ %04X ] <<<", checksum);
    EXPECT_EQ(Screen().RowText(19).substr(21, 40), line);
    EXPECT_EQ(Screen().RowText(20).substr(26, 30), " >> FIRMWARE UPGRADE DONE ! <<");
    EXPECT_EQ(Screen().RowText(22).find(">>> ERROR"), std::string::npos) << Screen().RowText(22);
}

void JudgedUpdateTest::ExpectEnding(int status, int expectedStatus, const std::string& message,
                                    WORD checksum) {
    EXPECT_EQ(status, expectedStatus) << "message: " << ErrorMessage();
    if (expectedStatus == 0) {
        ExpectFinished(checksum);
    } else {
        EXPECT_EQ(Screen().RowText(22).substr(6, 14), "   >>> ERROR :");
        EXPECT_EQ(ErrorMessage(), message);
    }
}

TestImage DriveImage(int windows) {
    TestImage image(windows, 5);
    image.PlaceIdentity(0x100, Identity{});
    return image;
}

std::vector<BYTE> WindowsOver(std::span<const BYTE> old, std::span<const BYTE> image, int windows) {
    std::vector<BYTE> flash(old.begin(), old.end());
    // The cast makes the product a size_t, and a count beyond the image is cut to its length.
    // Three windows copy 0x30000 bytes; zero windows leave the old contents. The old flash must be
    // at least as long as the copied part.
    const std::size_t length =
        std::min(image.size(), static_cast<std::size_t>(windows) * kWindowBytes);
    std::copy_n(image.begin(), length, flash.begin());
    return flash;
}

::testing::AssertionResult SameFlash(std::span<const BYTE> actual, std::span<const BYTE> expected) {
    // Sizes are compared first because the loop indexes both spans by the length of the actual
    // one.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "flash of " << actual.size() << " bytes, " << expected.size() << " expected";
    }
    std::size_t first = actual.size();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            first = std::min(first, i);
            ++differing;
        }
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess();
    }
    char where[96];
    // At least one byte differs here, so first is a valid index into both spans.
    std::snprintf(where, sizeof where,
                  "%zu bytes differ, the first at 0x%05zX: 0x%02X, 0x%02X expected", differing,
                  first, actual[first], expected[first]);
    return ::testing::AssertionFailure() << where;
}

}  // namespace km7::test
