// The chips of rows 5 (512 KB, 1 KB sectors) and 24 (256 KB, 512-byte sectors) answer the same
// IDs, 7F/AF. The update and the save tell them apart by the chip's contents alone: the
// 256 KB chip answers its bytes again 256 KB higher, a 512 KB chip whose halves differ does
// not. A chip whose halves read alike is taken as row 24, whose sectors erase either chip
// right within its first 256 KB; an image past 256 KB is then refused before any erase.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "program/program.hpp"
#include "tests/commands/update_fixture.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

constexpr DWORD kHalf = 0x40000;
constexpr DWORD kWindow = 0x10000;

// What the chip holds before the run.
enum class Old {
    kFirmware,     // non-uniform bytes all over the chip; row 24 answers them again higher
    kUpperHalf,    // row 5: erased below 256 KB, firmware above
    kLowerHalf,    // row 5: firmware below 256 KB, erased above
    kErased,       // 0xFF everywhere
    kAlmostTwice,  // row 5: the same 256 KB twice but for one byte at 0x00001
};

struct TwinCase {
    const char* what;
    int row;
    Old old;
    int windows;  // the image's windows, or 0 for "--read old"
    int status;
    // The sector erases the update sends: 64 KB / 512 per window as row 24, 64 KB / 1 KB as
    // row 5; none for a refusal or a save.
    std::uint64_t erases;
    DWORD saved;  // the bytes of OLD.KBN for a save: the chip's first `saved`
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.what; }

const TwinCase kCases[] = {
    {"row 24 firmware, 256 KB image", 24, Old::kFirmware, 4, 0, 4 * 128, 0},
    {"row 24 firmware, 64 KB image", 24, Old::kFirmware, 1, 0, 128, 0},
    {"row 24 firmware, 512 KB image", 24, Old::kFirmware, 8, 243, 0, 0},
    {"row 24 firmware, saved", 24, Old::kFirmware, 0, 0, 0, kHalf},
    {"row 24 erased, 256 KB image", 24, Old::kErased, 4, 0, 4 * 128, 0},
    {"row 5 firmware above 256 KB, 512 KB image", 5, Old::kUpperHalf, 8, 0, 8 * 64, 0},
    {"row 5 firmware above 256 KB, saved", 5, Old::kUpperHalf, 0, 0, 0, 2 * kHalf},
    {"row 5 firmware below 256 KB, 512 KB image", 5, Old::kLowerHalf, 8, 0, 8 * 64, 0},
    {"row 5 firmware all over, 128 KB image", 5, Old::kFirmware, 2, 0, 2 * 64, 0},
    {"row 5 erased, 256 KB image", 5, Old::kErased, 4, 0, 4 * 128, 0},
    {"row 5 erased, 512 KB image", 5, Old::kErased, 8, 243, 0, 0},
    {"row 5 erased, saved", 5, Old::kErased, 0, 0, 0, kHalf},
    // The one differing byte lies outside the update's sample, and inside the save's whole
    // compare.
    {"row 5 almost twice, 512 KB image", 5, Old::kAlmostTwice, 8, 243, 0, 0},
    {"row 5 almost twice, saved", 5, Old::kAlmostTwice, 0, 0, 0, 2 * kHalf},
};

std::vector<BYTE> OldContents(const TwinCase& c) {
    const DWORD size = c.row == 24 ? kHalf : 2 * kHalf;
    std::vector<BYTE> old(size, 0xFF);
    const std::vector<BYTE> firmware = TestImage(static_cast<int>(size / kWindow), 41).Bytes();
    switch (c.old) {
        case Old::kFirmware:
            old = firmware;
            break;
        case Old::kUpperHalf:
            std::copy(firmware.begin() + kHalf, firmware.end(), old.begin() + kHalf);
            break;
        case Old::kLowerHalf:
            std::copy(firmware.begin(), firmware.begin() + kHalf, old.begin());
            break;
        case Old::kErased:
            break;
        case Old::kAlmostTwice:
            std::copy(firmware.begin(), firmware.begin() + kHalf, old.begin());
            std::copy(firmware.begin(), firmware.begin() + kHalf, old.begin() + kHalf);
            old[kHalf + 1] = static_cast<BYTE>(~old[1]);
            break;
    }
    return old;
}

class TwinChipTest : public UpdateTest, public ::testing::WithParamInterface<TwinCase> {
protected:
    FreshDirectory directory_{"twins"};
};

TEST_P(TwinChipTest, ReadsTakeTheChipsOwnGeometryOrRefuseBeforeAnyErase) {
    const TwinCase& c = GetParam();
    sim::SimConfig config;
    config.chip.row = c.row;
    config.flashIn = OldContents(c);
    const std::vector<BYTE> old = config.flashIn;
    TestImage image(c.windows > 0 ? c.windows : 1, 77);
    image.PlaceIdentity(0x200, Identity{});
    image.WriteBinary("fw.kbn");

    const std::vector<std::string> args = c.windows > 0 ? std::vector<std::string>{"fw", "b"}
                                                        : std::vector<std::string>{"--read", "old"};
    UpdateRun run = Run(config, args);

    ASSERT_EQ(run.status, std::optional<int>(c.status)) << Screen().RowText(22);
    EXPECT_TRUE(Sim().Violations().empty()) << Sim().Violations().front().reason;
    EXPECT_EQ(Sim().Erases(), c.erases);
    std::vector<BYTE> expected = old;
    if (c.windows > 0 && c.status == 0) {
        std::copy(image.Bytes().begin(), image.Bytes().end(), expected.begin());
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Sim().Flash().begin()));
    if (c.status == 243) {
        EXPECT_EQ(Screen().RowText(22).substr(21, 32), "fail to identify the flash type!");
    }
    if (c.windows == 0) {
        const std::string saved = ReadFileBytes("OLD.KBN");
        EXPECT_TRUE(saved == std::string(old.begin(), old.begin() + c.saved)) << saved.size();
        EXPECT_EQ(Text(22, 18, 10), ">>> FLASH ");
        // Row 24's long name leaves no room for all of " BYTES" on the screen's 80 columns.
        const std::string bytes = " : " + std::to_string(c.saved) + " BY";
        EXPECT_NE(Screen().RowText(18).find(bytes), std::string::npos) << Screen().RowText(18);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows5And24, TwinChipTest, ::testing::ValuesIn(kCases));

// The backup before an update of row 24 is the chip once, its 256 KB, and writes it back.
TEST_F(UpdateTest, RowTwentyFoursBackupIsTheChipOnce) {
    FreshDirectory directory("twin-backup");
    sim::SimConfig config;
    config.chip.row = 24;
    config.flashIn = TestImage(4, 43).Bytes();
    const std::vector<BYTE> old = config.flashIn;
    TestImage image(4, 44);
    image.PlaceIdentity(0x200, Identity{});
    image.WriteBinary("fw.kbn");

    ASSERT_EQ(Run(config, {"--backup", "old", "fw", "b"}).status, std::optional<int>(0));
    EXPECT_TRUE(ReadFileBytes("OLD.KBN") == std::string(old.begin(), old.end()));
    EXPECT_TRUE(std::equal(image.Bytes().begin(), image.Bytes().end(), Sim().Flash().begin()));
}

// The way on that the refusal names for an erased 512 KB chip: the image's first 256 KB as
// an image of their own, then the image whole, which the halves now show to be row 5's.
TEST_F(UpdateTest, AnErasedRowFiveTakesTheWholeImageAfterItsFirstHalf) {
    FreshDirectory directory("twin-erased");
    TestImage image(8, 48);
    image.PlaceIdentity(0x200, Identity{});
    image.WriteBinary("fw.kbn");
    const std::string whole = ReadFileBytes("fw.kbn");
    WriteFileBytes("first.kbn", whole.substr(0, kHalf));
    sim::SimConfig config;
    config.chip.row = 5;
    config.flashIn = std::vector<BYTE>(2 * kHalf, 0xFF);

    ASSERT_EQ(Run(config, {"fw", "b"}).status, std::optional<int>(243));
    ResetProgramState();
    ASSERT_EQ(Run(config, {"first", "b"}).status, std::optional<int>(0));
    config.flashIn.assign(Sim().Flash().begin(), Sim().Flash().end());
    ResetProgramState();
    ASSERT_EQ(Run(config, {"fw", "b"}).status, std::optional<int>(0)) << Screen().RowText(22);
    EXPECT_EQ(Sim().Erases(), 8u * 64);
    EXPECT_TRUE(std::equal(image.Bytes().begin(), image.Bytes().end(), Sim().Flash().begin()));
}

// With row 5's 1 KB steps the erase cleared only the first 512 bytes of every 1 KB of row
// 24: an image that leaves the second 512 at 0xFF, never programmed, kept the old bytes there.
TEST_F(UpdateTest, RowTwentyFourIsErasedInItsOwnSectors) {
    FreshDirectory directory("twin-sectors");
    TestImage image(1, 45);
    image.PlaceIdentity(0x100, Identity{});
    for (DWORD at = 0; at < kWindow; ++at) {
        if (at % 0x400 >= 0x200) {
            image.Bytes()[at] = 0xFF;
        }
    }
    image.WriteBinary("fw.kbn");
    sim::SimConfig config;
    config.chip.row = 24;
    config.flashIn = std::vector<BYTE>(kHalf, 0x00);

    ASSERT_EQ(Run(config, {"fw", "b"}).status, std::optional<int>(0)) << Screen().RowText(22);
    std::vector<BYTE> expected(kHalf, 0x00);
    std::copy(image.Bytes().begin(), image.Bytes().end(), expected.begin());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Sim().Flash().begin()));
}

}  // namespace
}  // namespace km7::test
