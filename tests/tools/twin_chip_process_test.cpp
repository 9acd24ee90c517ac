// km7-sim on the chip of row 24, whose IDs row 5 answers too: what the owner is told on
// standard error, after the screen, about the row the update takes and an image it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/types.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

// What the owner is told, after the screen: the rows, the row taken and why, and for an image
// past 256 KB that nothing was erased.
TEST(TwinChipProcess, StandardErrorNamesTheRowsAndTheRowTaken) {
    const std::string directory = TempPath("twin-process");
    std::filesystem::create_directories(directory);
    const std::string old = directory + "/old.bin";
    const std::vector<BYTE> firmware = TestImage(4, 46).Bytes();
    WriteFileBytes(old, std::string(firmware.begin(), firmware.end()));
    for (int windows : {4, 8}) {
        SCOPED_TRACE(windows);
        TestImage image(windows, 47);
        image.PlaceIdentity(0x200, Identity{});
        const std::string base = directory + "/fw" + std::to_string(windows);
        image.WriteBinary(base + ".KBN");
        ToolRun run = RunTool("km7-sim", {"--chip", "24", "--flash-in", old, base, "b"});
        EXPECT_EQ(run.status, windows == 4 ? 0 : 243) << run.err;
        EXPECT_NE(run.err.find("km7: the chip answers IDs 7F AF, as rows 24 "
                               "(MOSEL(V29C51002T)/SYNCMOS(F29C51002T), 256 KB) and 5 "
                               "(IMT(IM29F004T)(+5.0V), 512 KB) do."),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("km7 takes it as row 24, whose 512-byte sector erases suit both"),
                  std::string::npos)
            << run.err;
        const bool refusal = run.err.find("Nothing was erased.") != std::string::npos;
        EXPECT_EQ(refusal, windows == 8) << run.err;
        if (windows == 8) {
            EXPECT_NE(run.err.find("the image reaches 512 KB into the chip, past the first 256 KB"),
                      std::string::npos)
                << run.err;
        }
    }
}

}  // namespace
}  // namespace km7::test
