// The command line "km7 [--backup NAME] <FILENAME> [IDE port] [B]",
// "km7 --read NAME [IDE port]" and "km7 --verify <FILENAME> [IDE port] [B]": the request each
// form gives, drawn nothing, and what the run made from it holds and shows on the screen.
#include <ostream>
#include <string>
#include <vector>

#include "commands/run_state.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/command_line.hpp"
#include "ui/screen.hpp"

namespace km7::test {
namespace {

void PrintArgs(const std::vector<std::string>& args, std::ostream* os) {
    *os << "km7";
    for (const std::string& arg : args) {
        *os << " " << arg;
    }
}

// Every row of the screen, to show that reading the command line drew nothing.
std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) {
        rows.push_back(Screen().RowText(row));
    }
    return rows;
}

constexpr const char* kNothing = "                ";  // the table's blanks, untouched

struct Case {
    std::vector<std::string> args;  // after the program name
    eRequest kind;
    BYTE hexFile;          // checked when accepted
    BYTE force;            // checked when accepted
    WORD port;             // checked when forced
    BYTE select;           // checked when forced
    const char* fileName;  // checked when accepted
    const char* row9;      // the DRIVE on PORT cell after the request is taken: 16 characters
    const char* hint;      // how the position was read; "" when it was a plain 1 to 4 or none
};

void PrintTo(const Case& c, std::ostream* os) { PrintArgs(c.args, os); }

const Case kCases[] = {
    {{}, REQ_USAGE, 1, 0, 0, 0, nullptr, kNothing, ""},
    {{"fw", "1", "b", "extra"}, REQ_USAGE, 1, 0, 0, 0, nullptr, kNothing, ""},
    {{"fw"}, REQ_WRITE, 1, 0, 0, 0, "FW.HEX", kNothing, ""},
    {{"fw", "b"}, REQ_WRITE, 0, 0, 0, 0, "FW.KBN", kNothing, ""},
    {{"Fw", "2", "B"}, REQ_WRITE, 0, 1, 0x1F0, 0xB0, "FW.KBN", "PRIMARY SLAVE   ", ""},
    {{"fw", "B", "2"}, REQ_WRITE, 0, 0, 0, 0, "FW.KBN", kNothing, ""},
    {{"fw", "2", "x"}, REQ_WRITE, 1, 1, 0x1F0, 0xB0, "FW.HEX", "PRIMARY SLAVE   ", ""},
    {{"fw", "1"}, REQ_WRITE, 1, 1, 0x1F0, 0xA0, "FW.HEX", "PRIMARY MASTER  ", ""},
    {{"fw", "3"}, REQ_WRITE, 1, 1, 0x170, 0xA0, "FW.HEX", "SECONDARY MASTER", ""},
    {{"fw", "4"}, REQ_WRITE, 1, 1, 0x170, 0xB0, "FW.HEX", "SECONDARY SLAVE ", ""},
    {{"fw", " +4"}, REQ_WRITE, 1, 1, 0x170, 0xB0, "FW.HEX", "SECONDARY SLAVE ", " +4 is read as 4"},
    {{"fw", "3x"}, REQ_WRITE, 1, 1, 0x170, 0xA0, "FW.HEX", "SECONDARY MASTER", "3x is read as 3"},
    {{"fw", "01"}, REQ_WRITE, 1, 1, 0x1F0, 0xA0, "FW.HEX", "PRIMARY MASTER  ", "01 is read as 1"},
    {{"fw", "0"},
     REQ_WRITE,
     1,
     0,
     0,
     0,
     "FW.HEX",
     kNothing,
     "0 is not 1 to 4: all four positions are searched"},
    {{"fw", "5"},
     REQ_WRITE,
     1,
     0,
     0,
     0,
     "FW.HEX",
     kNothing,
     "5 is not 1 to 4: all four positions are searched"},
    {{"fw", "12"},
     REQ_WRITE,
     1,
     0,
     0,
     0,
     "FW.HEX",
     kNothing,
     "12 is not 1 to 4: all four positions are searched"},
    {{"fw", "x"},
     REQ_WRITE,
     1,
     0,
     0,
     0,
     "FW.HEX",
     kNothing,
     "x is not 1 to 4: all four positions are searched"},
    {{"fw", "l", "b"},
     REQ_WRITE,
     0,
     0,
     0,
     0,
     "FW.KBN",
     kNothing,
     "l is not 1 to 4: all four positions are searched"},
    {{"fw", "257"}, REQ_WRITE, 1, 1, 0x1F0, 0xA0, "FW.HEX", "PRIMARY MASTER  ", "257 is read as 1"},
    {{"fw", "-255"},
     REQ_WRITE,
     1,
     1,
     0x1F0,
     0xA0,
     "FW.HEX",
     "PRIMARY MASTER  ",
     "-255 is read as 1"},
    // 10^20 - 1 has 255 in its low 8 bits.
    {{"fw", "99999999999999999999"},
     REQ_WRITE,
     1,
     0,
     0,
     0,
     "FW.HEX",
     kNothing,
     "99999999999999999999 is not 1 to 4: all four positions are searched"},
    {{"fw.hex"}, REQ_WRITE, 1, 0, 0, 0, "FW.HEX.HEX", kNothing, ""},
    {{"dir/new_fw-2"}, REQ_WRITE, 1, 0, 0, 0, "DIR/NEW_FW-2.HEX", kNothing, ""},
    {{"-x"}, REQ_WRITE, 1, 0, 0, 0, "-X.HEX", kNothing, ""},
    {{"/?"}, REQ_USAGE, 1, 0, 0, 0, nullptr, kNothing, ""},
    {{"/?", "2"}, REQ_USAGE, 1, 0, 0, 0, nullptr, kNothing, ""},
    {{"/?", "b"}, REQ_USAGE, 1, 0, 0, 0, nullptr, kNothing, ""},
};

class CommandLineTest : public UiTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CommandLineTest, DecidesWithoutDrawingAndTheRunTakesIt) {
    const Case& c = GetParam();
    ShowBox();
    const std::vector<std::string> before = Rows();

    const CommandRequest request = Parse(c.args);
    EXPECT_EQ(Rows(), before) << "the command line was drawn while it was read";
    ASSERT_EQ(request.eKind, c.kind);
    if (c.kind == REQ_USAGE) {
        return;
    }
    EXPECT_EQ(request.positionHint, c.hint);
    EXPECT_EQ(request.saveName, "");
    EXPECT_EQ(request.fileName, c.fileName);
    EXPECT_EQ(ForcedPosition(request).has_value(), c.force == 1);

    ShowForcedPosition(request);
    const RunState run(request);
    EXPECT_EQ(run.image._fgHexFile, c.hexFile);
    if (c.force) {
        EXPECT_EQ(run.link._position.channel.ports.wCmd, c.port);
        EXPECT_EQ(run.link._position._bMSSel, c.select);
    }
    EXPECT_EQ(Text(26, 9, 16), c.row9);
    if (c.force) {
        EXPECT_TRUE(
            Colours(26, 9, static_cast<int>(std::string(c.row9).find_last_not_of(' ')) + 1, 14, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, CommandLineTest, ::testing::ValuesIn(kCases));

class OptionFormTest : public UiTest {
protected:
    // An accepted request of a program option's form: how the position was read, the names,
    // the file type the run takes, and row 9 once the forced position is shown.
    static void ExpectAccepted(const CommandRequest& request, const char* hint,
                               const char* saveName, const char* fileName, BYTE hexFile,
                               const char* row9) {
        EXPECT_EQ(request.positionHint, hint);
        EXPECT_EQ(request.saveName, saveName);
        EXPECT_EQ(request.fileName, fileName);
        ShowForcedPosition(request);
        EXPECT_EQ(RunState(request).image._fgHexFile, hexFile);
        EXPECT_EQ(Text(26, 9, 16), row9);
    }
};

// "--backup NAME" and "--read NAME" in front of the described arguments.
struct SaveCase {
    std::vector<std::string> args;
    eRequest kind;
    const char* saveName;  // checked when accepted
    const char* fileName;  // checked when accepted
    BYTE hexFile;          // checked when accepted
    const char* row9;
};

void PrintTo(const SaveCase& c, std::ostream* os) { PrintArgs(c.args, os); }

const SaveCase kSaveCases[] = {
    {{"--backup", "old", "fw", "b"}, REQ_WRITE, "OLD.KBN", "FW.KBN", 0, kNothing},
    {{"--backup", "Dir/Old", "fw", "3", "B"},
     REQ_WRITE,
     "DIR/OLD.KBN",
     "FW.KBN",
     0,
     "SECONDARY MASTER"},
    {{"--backup", "old", "fw"}, REQ_WRITE, "OLD.KBN", "FW.HEX", 1, kNothing},
    {{"--read", "old"}, REQ_READ, "OLD.KBN", "OLD.KBN", 0, kNothing},
    {{"--read", "old", "2"}, REQ_READ, "OLD.KBN", "OLD.KBN", 0, "PRIMARY SLAVE   "},
    {{"--read", "old", "4"}, REQ_READ, "OLD.KBN", "OLD.KBN", 0, "SECONDARY SLAVE "},
    {{"--backup"}, REQ_USAGE, nullptr, nullptr, 0, kNothing},
    {{"--backup", ""}, REQ_USAGE, nullptr, nullptr, 0, kNothing},
    {{"--backup", "old"}, REQ_USAGE, nullptr, nullptr, 0, kNothing},
    {{"--backup", "old", "fw", "1", "b", "x"}, REQ_USAGE, nullptr, nullptr, 0, kNothing},
    {{"--backup", "old", "/?"}, REQ_USAGE, nullptr, nullptr, 0, kNothing},
    {{"--read"}, REQ_USAGE, nullptr, nullptr, 0, kNothing},
    {{"--read", "/?"}, REQ_USAGE, nullptr, nullptr, 0, kNothing},
};

class SaveOptionTest : public OptionFormTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveOptionTest, NamesTheFileTheChipIsSavedTo) {
    const SaveCase& c = GetParam();
    ShowBox();

    const CommandRequest request = Parse(c.args);
    ASSERT_EQ(request.eKind, c.kind);
    if (c.kind == REQ_USAGE) {
        return;
    }
    ExpectAccepted(request, "", c.saveName, c.fileName, c.hexFile, c.row9);
}

INSTANTIATE_TEST_SUITE_P(Forms, SaveOptionTest, ::testing::ValuesIn(kSaveCases));

// "--verify <FILENAME> [IDE port] [B]": the update's arguments behind the option, read by the
// update's rules, and nothing to save.
struct VerifyCase {
    std::vector<std::string> args;
    eRequest kind;
    const char* fileName;  // checked when accepted
    BYTE hexFile;          // checked when accepted
    const char* row9;
    const char* hint;
};

void PrintTo(const VerifyCase& c, std::ostream* os) { PrintArgs(c.args, os); }

const VerifyCase kVerifyCases[] = {
    {{"--verify", "fw"}, REQ_VERIFY, "FW.HEX", 1, kNothing, ""},
    {{"--verify", "fw", "b"}, REQ_VERIFY, "FW.KBN", 0, kNothing, ""},
    {{"--verify", "Dir/fw", "2", "B"}, REQ_VERIFY, "DIR/FW.KBN", 0, "PRIMARY SLAVE   ", ""},
    {{"--verify", "fw", "4", "x"}, REQ_VERIFY, "FW.HEX", 1, "SECONDARY SLAVE ", ""},
    {{"--verify", "fw", "5"},
     REQ_VERIFY,
     "FW.HEX",
     1,
     kNothing,
     "5 is not 1 to 4: all four positions are searched"},
    {{"--verify", "-fw"}, REQ_VERIFY, "-FW.HEX", 1, kNothing, ""},
    {{"--verify"}, REQ_USAGE, nullptr, 0, kNothing, ""},
    {{"--verify", "/?"}, REQ_USAGE, nullptr, 0, kNothing, ""},
    {{"--verify", "fw", "1", "b", "x"}, REQ_USAGE, nullptr, 0, kNothing, ""},
};

class VerifyOptionTest : public OptionFormTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyOptionTest, NamesTheImageAndNoSave) {
    const VerifyCase& c = GetParam();
    ShowBox();

    const CommandRequest request = Parse(c.args);
    ASSERT_EQ(request.eKind, c.kind);
    if (c.kind == REQ_USAGE) {
        return;
    }
    ExpectAccepted(request, c.hint, "", c.fileName, c.hexFile, c.row9);
}

INSTANTIATE_TEST_SUITE_P(Forms, VerifyOptionTest, ::testing::ValuesIn(kVerifyCases));

// The program's own options named wrongly: refused, the reason naming the arguments.
struct RefusedCase {
    std::vector<std::string> args;
    const char* why;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { PrintArgs(c.args, os); }

constexpr const char* kOwnOptions =
    ": an image's FILENAME does not begin with \"--\"; the program's own options are "
    "--backup NAME, --read NAME, --verify FILENAME and --channel CMD,CTL, in front of it";

const RefusedCase kRefusedCases[] = {
    // A save option's name that looks like an option.
    {{"--backup", "--log", "x.log", "fw"},
     "--backup --log: the name to save the chip to begins with \"-\"; give it right after "
     "--backup, such as --backup OLD"},
    {{"--backup", "-x", "fw"},
     "--backup -x: the name to save the chip to begins with \"-\"; give it right after "
     "--backup, such as --backup OLD"},
    {{"--read", "-"},
     "--read -: the name to save the chip to begins with \"-\"; give it right after --read, "
     "such as --read OLD"},
    // A file name that begins with "--", with a save option in front or without.
    {{"--backup", "old", "--log", "x.log", "fw"}, "--log"},
    {{"--backup", "old", "--read", "new"}, "--read"},
    {{"--BACKUP"}, "--BACKUP"},
    {{"--help", "b"}, "--help"},
    {{"--", "fw"}, "--"},
    {{"--verify", "--x"}, "--x"},
    {{"--verify", "--backup", "old", "fw"}, "--backup"},
    // After "--read NAME" only a position 1 to 4.
    {{"--read", "old", "fw"}, "--read old fw: only a position 1 to 4 may follow --read NAME"},
    {{"--read", "old", "x"}, "--read old x: only a position 1 to 4 may follow --read NAME"},
    {{"--read", "old", "5"}, "--read old 5: only a position 1 to 4 may follow --read NAME"},
    {{"--read", "old", "3x"}, "--read old 3x: only a position 1 to 4 may follow --read NAME"},
    {{"--read", "old", "1", "b"}, "--read old 1 b: only a position 1 to 4 may follow --read NAME"},
    {{"--read", "old", "--chip", "13"},
     "--read old --chip 13: only a position 1 to 4 may follow --read NAME"},
    {{"--read", "old", "--backup", "new", "fw"},
     "--read old --backup new fw: only a position 1 to 4 may follow --read NAME"},
};

class RefusedLineTest : public UiTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLineTest, IsRefusedWithItsReasonAndDrawsNothing) {
    const RefusedCase& c = GetParam();
    ShowBox();
    const std::vector<std::string> before = Rows();

    const CommandRequest request = Parse(c.args);
    EXPECT_EQ(Rows(), before);
    ASSERT_EQ(request.eKind, REQ_REFUSED);
    // A file name's refusal is the same for every name: the table gives the name alone.
    const std::string why = std::string(c.why).find(':') == std::string::npos
                                ? std::string(c.why) + kOwnOptions
                                : std::string(c.why);
    EXPECT_EQ(request.refusal, why);
}

INSTANTIATE_TEST_SUITE_P(Forms, RefusedLineTest, ::testing::ValuesIn(kRefusedCases));

using UsageTest = UiTest;

TEST_F(UsageTest, UsageTextLandsOnRowsTwoFourAndSixToThirteen) {
    ShowBox();
    ShowUsage();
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
        text.erase(text.find_last_not_of(' ') + 1);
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
