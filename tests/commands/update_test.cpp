// Complete updates on the simulator: every chip family, HEX and binary images of several
// windows, the flash left equal to the image, and what the screen showed on the way.
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/console.hpp"
#include "tests/commands/update_fixture.hpp"
#include "tests/support/flash_step_bus.hpp"

namespace km7::test {
namespace {

// The pictures' notation: '#' full block, ',' lower half, '^' upper half, '.' blank.
std::string Pic(const std::string& picture) {
    // One byte comes out for each character, so a 26-column picture stays 26 columns wide;
    // characters outside the notation pass through unchanged.
    std::string out;
    for (char c : picture) {
        out += c == '#' ? '\xDB' : c == ',' ? '\xDC' : c == '^' ? '\xDF' : c == '.' ? ' ' : c;
    }
    return out;
}

// One update to try: `row` selects the simulated chip, `windows` is the image size in 64 KB units,
// and `hex` decides both the file format and whether the "B" argument is passed.
struct Family {
    const char* what;
    int row;
    int windows;
    bool hex;
};

// GoogleTest finds this by argument-dependent lookup and prints the description for a failing
// case, so it has to stay in the namespace of Family.
void PrintTo(const Family& family, std::ostream* os) { *os << family.what; }

// The last entry matters for erasing: two 64 KB windows share one 128 KB sector, so an erase
// repeated at the second window would wipe the first, and the flash comparison would show it.
const Family kFamilies[] = {
    {"byte program, 4 KB sectors, one window", 10, 1, false},
    {"byte program, 4 KB sectors, HEX", 10, 4, true},
    {"byte program, 4 KB sectors, whole chip", 10, 8, false},
    {"byte program, 4 KB sectors, whole chip, HEX", 10, 8, true},
    {"byte program, 64 KB sectors", 9, 8, false},
    {"byte program, 1 KB sectors, 0x7F maker", 5, 4, false},
    {"whole-chip erase, 256 KB", 32, 4, true},
    {"whole-chip erase, 128 KB", 42, 2, false},
    {"maker 0x37: status read per byte", 1, 4, false},
    {"maker 0x01: extra poll per byte", 35, 2, true},
    {"page write, 128-byte pages", 33, 4, false},
    {"page write, 256-byte pages", 13, 8, true},
    {"1 MB chip, 0x50 sector erase", 0, 16, false},
    {"128 KB sectors larger than a window", 29, 4, false},
};

class FamilyUpdateTest : public UpdateTest, public ::testing::WithParamInterface<Family> {};

TEST_P(FamilyUpdateTest, LeavesTheFlashEqualToTheImage) {
    const Family& family = GetParam();
    TestImage image(family.windows, static_cast<std::uint32_t>(family.row + 7));
    // Revision and date are set here because the checks of rows 15 and 16 look for them; the
    // product keeps its default, which row 12 must show. The identity goes in before the file is
    // written, so the file and the expected bytes agree.
    Identity identity;
    identity.revision = "2.05";
    identity.date = "2004/01/09";
    image.PlaceIdentity(0x200, identity);
    std::string base = TempPath("fw");
    if (family.hex) {
        image.WriteHex(base + ".HEX");
    } else {
        image.WriteBinary(base + ".KBN");
    }

    sim::SimConfig config;
    config.chip.row = family.row;
    std::vector<std::string> args{base};
    if (!family.hex) {
        // The name is passed without an extension, so this argument is what tells the program to
        // take the binary file; without it the HEX file is used.
        args.push_back("B");
    }
    UpdateRun run = Run(config, args);

    ASSERT_EQ(run.status, std::optional<int>(0)) << Screen().RowText(22);
    // The streamed details are evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Sim().Violations().empty())
        << Sim().Violations().front().cycle << ": " << Sim().Violations().front().reason;
    EXPECT_FALSE(Sim().InFlashMode(1));

    auto flash = Sim().Flash();
    // A flash smaller than the image would let the loop below pass without comparing the image's
    // tail, so the test stops here.
    ASSERT_GE(flash.size(), image.Bytes().size());
    // The flash size stands for "no difference". One check of the first mismatch replaces a
    // separate failure for each byte, which could be a million on the largest chip.
    std::size_t firstDifference = flash.size();
    for (std::size_t i = 0; i < flash.size(); ++i) {
        // Past the image the chip must still read as erased: a one-window image on a 512 KB chip
        // expects 0xFF from 0x10000 to 0x7FFFF.
        BYTE expected = i < image.Bytes().size() ? image.Bytes()[i] : 0xFF;
        if (flash[i] != expected) {
            firstDifference = i;
            break;
        }
    }
    EXPECT_EQ(firstDifference, flash.size()) << "first difference at " << firstDifference;
    // After the last window every byte of the image's flash range is read back, in order.
    EXPECT_TRUE(EndsWith(run.readBack, AddressRange(0, static_cast<DWORD>(family.windows) << 16)))
        << run.readBack.size() << " bytes read since the last write";

    EXPECT_EQ(Text(22, 19, 42), ChecksumLine(image.Checksum()));
    EXPECT_EQ(Text(27, 20, 30), " >> FIRMWARE UPGRADE DONE ! <<");
    // The blanks are part of the check: 20 + 31 + 16 fills all 67 columns, so leftovers of an
    // earlier message on this row would fail it.
    EXPECT_EQ(Text(7, 22, 67),
              std::string(20, ' ') + ">>> Please REBOOT your PC ! <<<" + std::string(16, ' '));
    // One row of the large picture is enough to tell that the OK panel has replaced the
    // downloading one.
    EXPECT_EQ(Text(51, 9, 26), Pic("....######....##....##...."));
    EXPECT_EQ(Text(26, 12, 16), "RW/DVD TRX-7310K");
    EXPECT_EQ(Text(31, 15, 4), "2.05");
    EXPECT_EQ(Text(31, 16, 10), "2004/01/09");
    EXPECT_EQ(Screen().cursorX, 1);
    EXPECT_EQ(Screen().cursorY, 24);
    EXPECT_EQ(Screen().shape, CursorShape::kNormal);
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyUpdateTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             // Test names may hold only letters, digits and underscores, so `what`
                             // cannot serve. Row, windows and format together must be unique: row
                             // 10 with 8 windows appears twice, as row10_8w_bin and row10_8w_hex.
                             return "row" + std::to_string(info.param.row) + "_" +
                                    std::to_string(info.param.windows) + "w" +
                                    (info.param.hex ? "_hex" : "_bin");
                         });

// `highest` is the last percentage shown, 3 + 12 per window: 15 for one window, 51 for four and 99
// for eight.
struct PictureCase {
    int windows;
    int highest;
    // Rows 8-16 before the OK panel: rows 8-13 in the pictures' notation, 14-16 as text.
    const char* panel[9];
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.windows << " windows"; }

constexpr const char* kBlankRow = "                          ";

// The pictures for four and eight windows are the same; only rows 15 and 16 tell them apart. A
// null entry asks just for a row that is not blank.
const PictureCase kPictures[] = {
    {1,
     15,
     {"..#...#...#...###.#####...", "..#...#..#.#...#....#.....", "..#.#.#.#...#..#....#.....",
      "..##.##.#####..#....#.....", "..#...#.#...#.###...#.....", "..........................",
      "  ...Now, Downloading...  ", kBlankRow, kBlankRow}},
    {4,
     51,
     {"..........................", "...##..####.#....#####....", "..#..#.#....#......#......",
      "..#..#.###..#......#......", "..#.,#.#....#......#......", "...##^.####.####...#......",
      "  ...Now, Downloading...  ", kBlankRow, kBlankRow}},
    {8,
     99,
     {"..........................", "...##..####.#....#####....", "..#..#.#....#......#......",
      "..#..#.###..#......#......", "..#.,#.#....#......#......", "...##^.####.####...#......",
      "  ...Now, Downloading...  ", nullptr, " Engineering Design Dept. "}},
};

class PictureTest : public UpdateTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTest, PercentageAndPictureGrowWithTheWindows) {
    const PictureCase& c = GetParam();
    TestImage image(c.windows);
    image.PlaceIdentity(0x40, Identity{});
    // A long file name would run over the table into the panel (nothing clips it): work in
    // the temporary directory with a short one.
    std::string directory = TempPath("dir");
    std::filesystem::create_directories(directory);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    image.WriteBinary("fw.kbn");

    UpdateRun run = Run(sim::SimConfig{}, {"fw", "b"});
    // Restored before the first assertion, since a failed ASSERT returns at once and would leave
    // later tests in this directory.
    std::filesystem::current_path(previous);

    ASSERT_EQ(run.status, std::optional<int>(0));
    EXPECT_EQ(run.percentages, ExpectedPercentages(c.windows));
    EXPECT_EQ(run.percentages.back(), c.highest);
    // The panel stays empty if the downloading line never showed; stopping here keeps the indexing
    // below within bounds.
    ASSERT_EQ(run.panel.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        const std::string& shown = run.panel[static_cast<std::size_t>(i)];
        if (c.panel[i] == nullptr) {
            // The maker line: its words are the program's own, but it must be there.
            EXPECT_NE(shown.find_first_not_of(' '), std::string::npos) << "row " << 8 + i;
            continue;
        }
        // Only the first six rows go through Pic: in the text rows the dots and the comma of
        // "...Now, Downloading..." are literal and would turn into blanks and half blocks.
        EXPECT_EQ(shown, i < 6 ? Pic(c.panel[i]) : std::string(c.panel[i])) << "row " << 8 + i;
    }
    EXPECT_TRUE(EndsWith(run.readBack, AddressRange(0, static_cast<DWORD>(c.windows) << 16)));

    // While the flash is read back, the line under the panel says so; the panel and the
    // percentage stay as the last write unit left them, and the line is gone at the end.
    ASSERT_EQ(run.whileVerifying.size(), 25u);
    for (int row = 8; row <= 16; ++row) {
        // Row 8 is element 7 of the whole screen but element 0 of the panel, and index 50 is
        // column 51.
        EXPECT_EQ(run.whileVerifying[row - 1].substr(50, 26), run.panel[row - 8]) << "row " << row;
    }
    // Room for two digits, the percent sign and the terminator; a three-digit value would lose its
    // sign.
    char percentage[4];
    std::snprintf(percentage, sizeof percentage, "%02d%%", c.highest);
    EXPECT_EQ(run.whileVerifying[18].substr(35, 14), std::string("Updating : ") + percentage);
    // The 50 columns left of the panel match the final screen, so the verifying line touched only
    // the panel's side of row 17.
    EXPECT_EQ(run.whileVerifying[16].substr(0, 50), Screen().RowText(17).substr(0, 50));
    // Thirty columns, four more than the line itself, so the row must be blank right up to column
    // 80.
    EXPECT_EQ(Text(51, 17, 30), std::string(30, ' '));
}

INSTANTIATE_TEST_SUITE_P(Windows, PictureTest, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             // Named by window count alone, so two pictures for the same count
                             // would clash.
                             return std::to_string(info.param.windows) + "windows";
                         });

}  // namespace
}  // namespace km7::test
