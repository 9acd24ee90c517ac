// The chip's state after a failure, as km7-sim runs it: an erase fails, the update starts again,
// and the restart gets no memory for its first window. No "Updating" line was shown, but
// sectors were erased; the line after the screen says which, and the chip written out by
// --flash-out holds just that.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fresh_directory.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

TEST(ChipStateLine, AnEraseBeforeAFailedRestartIsSaid) {
    FreshDirectory directory("chip-state-line");
    TestImage image(2, 3);
    image.PlaceIdentity(0x200, Identity{});
    image.WriteBinary("FW.KBN");
    const TestImage old(8, 77);
    WriteFileBytes("old.bin", std::string(old.Bytes().begin(), old.Bytes().end()));

    // Allocations 1-4 are the image check's banks, 5 and 6 window 0's; the first three 4 KB
    // sectors erase, the fourth fails eleven times, and the restart's seventh allocation fails.
    const ToolRun run =
        RunTool("km7-sim", {"--flash-in", "old.bin", "--flash-out", "new.bin", "--fault",
                            "erase-fail=11@3", "--fault", "alloc-fail=7", "fw", "b"});
    EXPECT_EQ(run.status, 244);
    EXPECT_EQ(run.out.find("Updating"), std::string::npos);
    const std::vector<std::string> err = SplitLines(run.err);
    ASSERT_GE(err.size(), 2u) << run.err;
    EXPECT_EQ(err[err.size() - 2],
              "km7: the chip: this run left 0x00000-0x02FFF erased (all 0xFF), 0x03000-0x03FFF "
              "erase not finished (contents unknown); the rest holds what it held before.");
    EXPECT_EQ(err.back(),
              "km7: the drive's firmware is not whole: keep the PC on and run the same update "
              "again, km7 FW 1 B.");

    const std::string flash = ReadFileBytes("new.bin");
    ASSERT_EQ(flash.size(), old.Bytes().size());
    EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 0x3000,
                            [](char c) { return static_cast<unsigned char>(c) == 0xFF; }));
    EXPECT_TRUE(std::equal(flash.begin() + 0x4000, flash.end(), old.Bytes().begin() + 0x4000,
                           [](char c, BYTE b) { return static_cast<unsigned char>(c) == b; }));
}

}  // namespace
}  // namespace km7::test
