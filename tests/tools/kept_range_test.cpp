// What an update leaves of the chip, as km7-image info tells it before the update and km7
// after it. The update writes whole 64 KB windows from address 0 (window k is k*0x10000 to
// k*0x10000+0xFFFF); the ranges below are worked out by hand from each image's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_image.hpp"
#include "tests/tools/km7_image_run.hpp"

namespace km7::test {
namespace {

// An image for the drive, cut to `length` bytes.
std::string DriveBytes(std::size_t length, std::uint32_t seed = 3) {
    TestImage image(static_cast<int>((length + 0xFFFF) / 0x10000), seed);
    image.PlaceIdentity(0x200, Identity{});
    return std::string(image.Bytes().begin(), image.Bytes().begin() + length);
}

TEST(KeptRangeInfo, NamesWhatTheUpdateLeavesOfTheChip) {
    struct Case {
        const char* what;
        const char* name;
        std::optional<int> chip;
        std::function<void(const std::string& path)> write;
        std::vector<std::string> lines;   // lines of info's standard output
        std::vector<std::string> absent;  // in none of its lines
    };
    const std::string filled = "is filled with 0xFF";
    const std::string kept = "keeps its contents";
    const std::vector<Case> cases = {
        {"100,000 bytes on the 512 KB chip of row 10",
         "CUT.KBN",
         10,
         [](const std::string& path) { WriteFileBytes(path, DriveBytes(100000)); },
         {"flash 0x186A0-0x1FFFF is filled with 0xFF: the image ends inside window 1, which the "
          "update writes whole",
          "flash 0x20000-0x7FFFF keeps its contents: the update writes the image's windows, "
          "0x00000-0x1FFFF, and leaves the rest of the chip as it was"},
         {}},
        {"100,000 bytes on a chip not named",
         "CUT.KBN",
         std::nullopt,
         [](const std::string& path) { WriteFileBytes(path, DriveBytes(100000)); },
         {"flash 0x186A0-0x1FFFF is filled with 0xFF: the image ends inside window 1, which the "
          "update writes whole"},
         {kept}},
        {"40,000 bytes on row 10",
         "SMALL.KBN",
         10,
         [](const std::string& path) { WriteFileBytes(path, DriveBytes(40000)); },
         {"flash 0x09C40-0x0FFFF is filled with 0xFF: the image ends inside window 0, which the "
          "update writes whole",
          "flash 0x10000-0x7FFFF keeps its contents: the update writes the image's windows, "
          "0x00000-0x0FFFF, and leaves the rest of the chip as it was"},
         {}},
        {"two HEX windows on the 1 MB chip of row 0",
         "TWO.HEX",
         0,
         [](const std::string& path) {
             TestImage image(2, 3);
             image.PlaceIdentity(0x200, Identity{});
             image.WriteHex(path);
         },
         {"flash 0x20000-0xFFFFF keeps its contents: the update writes the image's windows, "
          "0x00000-0x1FFFF, and leaves the rest of the chip as it was"},
         {filled}},
        {"two whole windows on the 128 KB chip of row 36",
         "WHOLE.KBN",
         36,
         [](const std::string& path) { WriteFileBytes(path, DriveBytes(0x20000)); },
         {},
         {filled, kept}},
        // The update refuses an image larger than the chip: it leaves all of it, but writes
        // nothing.
        {"three windows on row 36",
         "BIG.KBN",
         36,
         [](const std::string& path) { WriteFileBytes(path, DriveBytes(0x30000)); },
         {},
         {filled, kept}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = TempPath(c.name);
        c.write(path);
        std::vector<std::string> args = {"info"};
        if (c.chip) {
            args.insert(args.end(), {"--chip", std::to_string(*c.chip)});
        }
        args.push_back(path);
        ToolRun info = RunImageTool(args);
        const std::vector<std::string> lines = SplitLines(info.out);
        for (const std::string& line : c.lines) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n"
                                                                                << info.out;
        }
        for (const std::string& part : c.absent) {
            EXPECT_EQ(info.out.find(part), std::string::npos) << info.out;
        }
        // The verdict stays the last line.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("verdict: ", 0), 0u) << info.out;
    }
}

// km7 after an update of 100,000 bytes on the simulator's 512 KB chip (row 10): the screen
// as ever, then the range on standard error, and the flash there as it was.
TEST(KeptRangeUpdate, AShortImageIsFollowedByTheRangeItLeaves) {
    const std::string old = DriveBytes(0x80000, 11);
    const std::string chip = TempPath("chip.bin");
    const std::string after = TempPath("after.bin");
    WriteFileBytes(chip, old);
    WriteFileBytes(TempPath("CUT.KBN"), DriveBytes(100000));

    ToolRun run = RunTool("km7-sim", {"--chip", "10", "--flash-in", chip, "--flash-out", after,
                                      TempPath("CUT"), "b"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" >> FIRMWARE UPGRADE DONE ! <<"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("km7: flash 0x20000-0x7FFFF keeps its contents: the update writes the "
                           "image's windows, 0x00000-0x1FFFF, and leaves the rest of the chip as "
                           "it was.\n"),
              std::string::npos)
        << run.err;
    const std::string flash = ReadFileBytes(after);
    ASSERT_EQ(flash.size(), 0x80000u);
    EXPECT_EQ(flash.substr(0, 100000), DriveBytes(100000));
    EXPECT_EQ(flash.substr(100000, 0x20000 - 100000), std::string(0x20000 - 100000, '\xFF'));
    EXPECT_TRUE(flash.substr(0x20000) == old.substr(0x20000));

    // An image of the whole chip leaves nothing to tell.
    WriteFileBytes(TempPath("FULL.KBN"), DriveBytes(0x80000));
    ToolRun full = RunTool("km7-sim", {"--chip", "10", TempPath("FULL"), "b"});
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(full.err.find("keeps its contents"), std::string::npos) << full.err;
}

}  // namespace
}  // namespace km7::test
