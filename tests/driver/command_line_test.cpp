// The command line "km7 [--backup NAME] <FILENAME> [IDE port] [B]" and
// "km7 --read NAME [IDE port]": what each form leaves in the globals and on the screen.
#include <ostream>
#include <string>
#include <vector>

#include "driver/command_line.hpp"
#include "driver/screen.hpp"
#include "tests/driver/driver_fixture.hpp"

namespace km7::test {
namespace {

// One command line and what it must leave behind. `accepted`, `hexFile`, `force` and `row9` are
// compared for every row, refused ones included, because a refused line can still force a
// position.
struct Case {
    std::vector<std::string> args;  // after the program name
    BYTE accepted;
    BYTE hexFile;
    BYTE force;
    WORD port;             // checked when forced
    BYTE select;           // checked when forced
    const char* fileName;  // checked when accepted
    const char* row9;      // the DRIVE on PORT cell: 16 characters from column 26
};

// GoogleTest finds this overload by argument type and prints the command line for a failing row
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << "km7";
    for (const std::string& arg : c.args) {
        *os << " " << arg;
    }
}

// fgChkUsage on "km7 ARGS...".
BYTE ChkUsage(std::vector<std::string> args) {
    args.insert(args.begin(), "km7");
    // The pointers are taken only after the program name is inserted, since the insertion can move
    // the strings. They point into `args`, which ends with this call, while the tests read the
    // file names afterwards, so the parser has to keep those names in storage of its own.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    return fgChkUsage(static_cast<int>(argv.size()), argv.data());
}

constexpr const char* kNothing = "                ";  // the table's blanks, untouched

// Only 1 to 4 force a position, yet 257 (0x101) and -255 (low byte 0x01) both act as 1, while 0, 5
// and 12 force nothing. A B counts in second or third place; once it stands second, a number after
// it is ignored. The extension is always appended, so "fw.hex" becomes FW.HEX.HEX. "/?" is
// refused, but a position or B behind it still takes effect. No arguments, or four of them, are
// refused with the defaults left in place.
const Case kCases[] = {
    {{}, 0, 1, 0, 0, 0, nullptr, kNothing},
    {{"fw", "1", "b", "extra"}, 0, 1, 0, 0, 0, nullptr, kNothing},
    {{"fw"}, 1, 1, 0, 0, 0, "FW.HEX", kNothing},
    {{"fw", "b"}, 1, 0, 0, 0, 0, "FW.KBN", kNothing},
    {{"Fw", "2", "B"}, 1, 0, 1, 0x1F0, 0xB0, "FW.KBN", "PRIMARY SLAVE   "},
    {{"fw", "B", "2"}, 1, 0, 0, 0, 0, "FW.KBN", kNothing},
    {{"fw", "2", "x"}, 1, 1, 1, 0x1F0, 0xB0, "FW.HEX", "PRIMARY SLAVE   "},
    {{"fw", "1"}, 1, 1, 1, 0x1F0, 0xA0, "FW.HEX", "PRIMARY MASTER  "},
    {{"fw", "3"}, 1, 1, 1, 0x170, 0xA0, "FW.HEX", "SECONDARY MASTER"},
    {{"fw", "4"}, 1, 1, 1, 0x170, 0xB0, "FW.HEX", "SECONDARY SLAVE "},
    {{"fw", " +4"}, 1, 1, 1, 0x170, 0xB0, "FW.HEX", "SECONDARY SLAVE "},
    {{"fw", "0"}, 1, 1, 0, 0, 0, "FW.HEX", kNothing},
    {{"fw", "5"}, 1, 1, 0, 0, 0, "FW.HEX", kNothing},
    {{"fw", "12"}, 1, 1, 0, 0, 0, "FW.HEX", kNothing},
    {{"fw", "x"}, 1, 1, 0, 0, 0, "FW.HEX", kNothing},
    {{"fw", "257"}, 1, 1, 1, 0x1F0, 0xA0, "FW.HEX", "PRIMARY MASTER  "},
    {{"fw", "-255"}, 1, 1, 1, 0x1F0, 0xA0, "FW.HEX", "PRIMARY MASTER  "},
    {{"fw", "99999999999999999999"}, 1, 1, 0, 0, 0, "FW.HEX", kNothing},
    {{"fw.hex"}, 1, 1, 0, 0, 0, "FW.HEX.HEX", kNothing},
    {{"dir/new_fw-2"}, 1, 1, 0, 0, 0, "DIR/NEW_FW-2.HEX", kNothing},
    {{"/?"}, 0, 1, 0, 0, 0, nullptr, kNothing},
    {{"/?", "2"}, 0, 1, 1, 0x1F0, 0xB0, nullptr, "PRIMARY SLAVE   "},
    {{"/?", "b"}, 0, 0, 0, 0, 0, nullptr, kNothing},
};

// WithParamInterface adds only the parameter, because DriverTest already brings the GoogleTest
// base class.
class CommandLineTest : public DriverTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CommandLineTest, SetsTheGlobalsAndShowsTheForcedPosition) {
    const Case& c = GetParam();
    // The frame has to be on the screen before parsing: the parser writes the position into its
    // row 9, and the unforced rows expect the blanks drawn here.
    ShowBox();

    EXPECT_EQ(ChkUsage(c.args), c.accepted);
    EXPECT_EQ(_fgHexFile, c.hexFile);
    EXPECT_EQ(_force, c.force);
    // Without a forced position the port and select values in the table are mere fillers, so they
    // are not compared.
    if (c.force) {
        EXPECT_EQ(_wPort, c.port);
        EXPECT_EQ(_bMSSel, c.select);
    }
    if (c.accepted) {
        ASSERT_NE(_ppcFName[0], nullptr);
        EXPECT_STREQ(_ppcFName[0], c.fileName);
        EXPECT_EQ(_dStartAddr, 0u);
        // A plain command line names one file, so every later slot must stay null.
        for (int i = 1; i < kFileNameCount; ++i) {
            EXPECT_EQ(_ppcFName[i], nullptr);
        }
    }
    EXPECT_EQ(Text(26, 9, 16), c.row9);
    if (c.force) {
        // Only the label itself is checked for colour 14 on 1, not its padding: the last letter of
        // "PRIMARY SLAVE   " is at index 12, which gives 13 cells.
        EXPECT_TRUE(
            Colours(26, 9, static_cast<int>(std::string(c.row9).find_last_not_of(' ')) + 1, 14, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, CommandLineTest, ::testing::ValuesIn(kCases));

// "--backup NAME" and "--read NAME" in front of the described arguments.
struct SaveCase {
    // Given without the program name, which ChkUsage puts in front.
    std::vector<std::string> args;
    BYTE accepted;
    BYTE readCmd;          // checked when accepted
    const char* saveName;  // checked when accepted; nullptr: no save
    const char* fileName;  // checked when accepted
    BYTE hexFile;          // checked when accepted
    // Compared for refused lines too, which must leave the cell blank.
    const char* row9;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << "km7";
    for (const std::string& arg : c.args) {
        *os << " " << arg;
    }
}

// The saved file gets the KBN extension even when the firmware file is HEX. With --read the one
// name serves as both save name and file name, and binary is selected without a B. After its name,
// --backup takes the usual one to three arguments and --read at most a position; an unknown
// position is ignored, not refused. An option without a name, an empty name, "/?" or both options
// together are refused. Two of the refused lines contain a valid position 1 and still expect row 9
// untouched.
const SaveCase kSaveCases[] = {
    {{"--backup", "old", "fw", "b"}, 1, 0, "OLD.KBN", "FW.KBN", 0, kNothing},
    {{"--backup", "Dir/Old", "fw", "3", "B"}, 1, 0, "DIR/OLD.KBN", "FW.KBN", 0, "SECONDARY MASTER"},
    {{"--backup", "old", "fw"}, 1, 0, "OLD.KBN", "FW.HEX", 1, kNothing},
    {{"--read", "old"}, 1, 1, "OLD.KBN", "OLD.KBN", 0, kNothing},
    {{"--read", "old", "2"}, 1, 1, "OLD.KBN", "OLD.KBN", 0, "PRIMARY SLAVE   "},
    {{"--read", "old", "x"}, 1, 1, "OLD.KBN", "OLD.KBN", 0, kNothing},
    // Other spellings are file names, as they always were.
    {{"--BACKUP"}, 1, 0, nullptr, "--BACKUP.HEX", 1, kNothing},
    {{"--help", "b"}, 1, 0, nullptr, "--HELP.KBN", 0, kNothing},
    {{"--backup"}, 0, 0, nullptr, nullptr, 0, kNothing},
    {{"--backup", ""}, 0, 0, nullptr, nullptr, 0, kNothing},
    {{"--backup", "old"}, 0, 0, nullptr, nullptr, 0, kNothing},
    {{"--backup", "old", "fw", "1", "b", "x"}, 0, 0, nullptr, nullptr, 0, kNothing},
    {{"--backup", "old", "/?"}, 0, 0, nullptr, nullptr, 0, kNothing},
    {{"--backup", "old", "--read", "new"}, 0, 0, nullptr, nullptr, 0, kNothing},
    {{"--read", "old", "--backup", "new", "fw"}, 0, 0, nullptr, nullptr, 0, kNothing},
    {{"--read"}, 0, 0, nullptr, nullptr, 0, kNothing},
    {{"--read", "/?"}, 0, 0, nullptr, nullptr, 0, kNothing},
    {{"--read", "old", "1", "b"}, 0, 0, nullptr, nullptr, 0, kNothing},
};

class SaveOptionTest : public DriverTest, public ::testing::WithParamInterface<SaveCase> {};

// Everything but the return value and row 9 is checked for accepted lines only, so the table's
// other values for refused lines mean nothing.
TEST_P(SaveOptionTest, NamesTheFileTheChipIsSavedTo) {
    const SaveCase& c = GetParam();
    ShowBox();

    EXPECT_EQ(ChkUsage(c.args), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(_fgReadCmd, c.readCmd);
        // A null save name is the sign that no save was asked for, so plain file names such as
        // "--BACKUP" must leave it null.
        if (c.saveName == nullptr) {
            EXPECT_EQ(_pcSaveFName, nullptr);
        } else {
            ASSERT_NE(_pcSaveFName, nullptr);
            EXPECT_STREQ(_pcSaveFName, c.saveName);
        }
        ASSERT_NE(_ppcFName[0], nullptr);
        EXPECT_STREQ(_ppcFName[0], c.fileName);
        EXPECT_EQ(_fgHexFile, c.hexFile);
        EXPECT_EQ(_dStartAddr, 0u);
    }
    EXPECT_EQ(Text(26, 9, 16), c.row9);
}

INSTANTIATE_TEST_SUITE_P(Forms, SaveOptionTest, ::testing::ValuesIn(kSaveCases));

using UsageTest = DriverTest;

TEST_F(UsageTest, UsageTextLandsOnRowsTwoFourAndSixToThirteen) {
    // The frame is drawn first so that the test also proves that the usage text wipes it: any rest
    // of it would show up in a row expected to be empty.
    ShowBox();
    ShowUsage();
    // Index 0 is screen row 1, so expected[3] is row 4. Entries left null stand for rows that must
    // be blank, apart from row 2.
    const char* expected[25] = {};
    expected[3] = "Usage: km7 <FILENAME> [IDE port] [B]";
    expected[5] = " <FILENAME> : WITH NO EXTENSION";
    expected[6] = "  IDE port  : Option, Forced Download";
    expected[7] = "              1 - 1st IDE, master";
    expected[8] = "              2 - 1st IDE, slave";
    expected[9] = "              3 - 2nd IDE, master";
    expected[10] = "              4 - 2nd IDE, slave";
    expected[11] = "  File type : B - binary(FILENAME.KBN)";
    expected[12] = "              defaullt - FILENAME.HEX";
    for (int row = 1; row <= 25; ++row) {
        std::string text = Screen().RowText(row);
        // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text
        // is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        // Row 2 is only searched for the version text, so the rest of that line may change without
        // breaking the test.
        if (row == 2) {
            EXPECT_NE(text.find("Ver 1.01"), std::string::npos) << text;
        } else if (expected[row - 1] != nullptr) {
            EXPECT_EQ(text, expected[row - 1]) << "row " << row;
        } else {
            EXPECT_EQ(text, "") << "row " << row;
        }
        // Cleared in the colours the frame's last positioned write left: white on black.
        EXPECT_TRUE(Colours(1, row, 80, 15, 0)) << "row " << row;
    }
}

}  // namespace
}  // namespace km7::test
