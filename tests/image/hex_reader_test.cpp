// The HEX reader on one window: record syntax, record types, offsets and the error exit.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/banks.hpp"
#include "image/read_file.hpp"
#include "platform/heap.hpp"
#include "tests/image/image_fixture.hpp"

namespace km7::test {
namespace {

// Length 00, address 0000, type 01, checksum FF: the bytes add up to 0x100, whose low byte is 0 as
// Intel HEX requires. It has no line end, so cases add one where they need it.
const std::string kEnd = ":00000001FF";

// One row of the syntax table. Exactly one of `result` and `exitStatus` is set; the other stays
// empty and is compared too, so a reader that returns where it should exit fails the case.
struct HexCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::string text;
    std::optional<int> result;                  // iReadFile's result, or
    std::optional<int> exitStatus;              // the status of the error exit
    // Looked at only when the reader returns, with 1 or with -1; after an error exit there are no
    // banks to inspect.
    std::vector<std::pair<DWORD, BYTE>> bytes;  // window offset and its expected contents
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }

std::vector<HexCase> Cases() {
    const std::string data4 = HexRecord(0x00, 0x0010, {0xDE, 0xAD, 0xBE, 0xEF});
    std::string lower = data4;
    for (char& c : lower) {
        // `tolower` is defined for unsigned char values and EOF, hence the cast before the call.
        // The colon and the decimal digits pass through unchanged.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The colon is changed as well, 0x3A to 0xBA, so the reader has to drop bit 7 before it looks
    // for a record's start. No character here turns into 0xFF, which ends in the format exit in
    // its own cases.
    std::string bit7 = data4;
    for (char& c : bit7) {
        c = static_cast<char>(c | 0x80);
    }
    // 32 bytes, 0x40 to 0x5F, for a record at 0xFFF0: the first 16 reach 0xFFFF, and the other 16,
    // from 0x50 on, continue at offset 0 of the same window.
    std::vector<BYTE> wrapData;
    for (int i = 0; i < 32; ++i) {
        wrapData.push_back(static_cast<BYTE>(0x40 + i));
    }
    std::string badSum = HexRecord(0x00, 0x0000, {0x11, 0x22, 0x33, 0x44});
    // Replaces the last checksum digit with a different one that is still a hex digit, so the
    // record stays well formed and only its sum is wrong. That gives -1, not the format exit, and
    // the four data bytes are already stored by then.
    badSum.back() = badSum.back() == '0' ? '1' : '0';

    // The outcomes fall into three groups: 1 when a valid end record is reached, -1 for a
    // well-formed record the reader does not accept (type, length or checksum), and the format
    // exit for a character that is no hex digit inside a record or for input that stops before the
    // end record.
    return {
        {"EndRecordOnly",
         kEnd,
         1,
         {},
         {{0x0000, 0xFF}, {0x7FFF, 0xFF}, {0x8000, 0xFF}, {0xFFFF, 0xFF}}},
        {"UpperCaseDigits",
         data4 + "\n" + kEnd,
         1,
         {},
         {{0x0F, 0xFF}, {0x10, 0xDE}, {0x13, 0xEF}, {0x14, 0xFF}}},
        {"LowerCaseDigits",
         lower + "\n" + kEnd,
         1,
         {},
         {{0x10, 0xDE}, {0x11, 0xAD}, {0x12, 0xBE}, {0x13, 0xEF}}},
        {"Bit7OfEveryCharacterIgnored", bit7 + "\n" + kEnd, 1, {}, {{0x10, 0xDE}, {0x13, 0xEF}}},
        {"LetterGInRecord", ":04001000DEADBGEF" + std::string("00\n") + kEnd, {}, kExitFormat, {}},
        {"BlankInRecord", ":04001000DE ADBEEF00\n" + kEnd, {}, kExitFormat, {}},
        {"TabInRecord", ":040010\t00DEADBEEF00\n" + kEnd, {}, kExitFormat, {}},
        {"LineEndInRecord", ":0400100\n0DEADBEEF00\n" + kEnd, {}, kExitFormat, {}},
        {"TextAndLineEndsBetweenRecords",
         "firmware 1.30\r\n\r\n  " + data4 + "\r\n--- end ---\r\n" + kEnd + "\r\n",
         1,
         {},
         {{0x10, 0xDE}, {0x13, 0xEF}}},
        {"ColonInTextStartsRecord", "note" + kEnd, 1, {}, {}},
        {"ColonInTextStartsBadRecord", "note: see below\n" + kEnd, {}, kExitFormat, {}},
        {"RecordAtFFF0WrapsInsideWindow",
         HexRecord(0x00, 0xFFF0, wrapData) + "\n" + kEnd,
         1,
         {},
         {{0xFFEF, 0xFF},
          {0xFFF0, 0x40},
          {0xFFFF, 0x4F},
          {0x0000, 0x50},
          {0x000F, 0x5F},
          {0x0010, 0xFF}}},
        {"RecordAt8000InBank1",
         HexRecord(0x00, 0x8000, {0xA5, 0x5A}) + "\n" + kEnd,
         1,
         {},
         {{0x7FFF, 0xFF}, {0x8000, 0xA5}, {0x8001, 0x5A}}},
        {"LaterRecordOverwrites",
         HexRecord(0x00, 0x0100, {1, 2, 3, 4}) + HexRecord(0x00, 0x0102, {9}) + kEnd,
         1,
         {},
         {{0x0100, 1}, {0x0101, 2}, {0x0102, 9}, {0x0103, 4}}},
        {"ZeroLengthDataRecord", HexRecord(0x00, 0x1234, {}) + kEnd, 1, {}, {{0x1234, 0xFF}}},
        {"ExtendedLinearAddressType04", HexRecord(0x04, 0x0000, {0x00, 0x01}) + kEnd, -1, {}, {}},
        {"ExtendedSegmentAddressType02", HexRecord(0x02, 0x0000, {0x10, 0x00}) + kEnd, -1, {}, {}},
        {"StartAddressType05", HexRecord(0x05, 0x0000, {0, 0, 0, 0}) + kEnd, -1, {}, {}},
        // Rejected as soon as the type byte is read: what follows it is never looked at.
        {"OtherTypeRestNotRead", ":00000056zz", -1, {}, {}},
        {"EndRecordWithLengthOne", ":01000001FE", -1, {}, {}},
        {"EndRecordWrongChecksum", ":00000001FE", -1, {}, {}},
        {"EndRecordAddressNotExamined", HexRecord(0x01, 0xABCD, {}), 1, {}, {}},
        {"WrongDataChecksumAfterStore",
         badSum + "\n" + kEnd,
         -1,
         {},
         {{0x0000, 0x11}, {0x0001, 0x22}, {0x0002, 0x33}, {0x0003, 0x44}}},
        {"EmptyFile", "", {}, kExitFormat, {}},
        {"NoEndRecord", data4 + "\r\n", {}, kExitFormat, {}},
        {"FileEndsInsideRecord", ":0400100", {}, kExitFormat, {}},
        {"ByteFFBetweenRecords", data4 + "\n\xFF\n" + kEnd, {}, kExitFormat, {}},
        {"ByteFFInsideRecord",
         ":04001000DE\xFF"
         "DBEEF00\n" +
             kEnd,
         {},
         kExitFormat,
         {}},
        // Text mode: the byte 26 ends the file, before the end-of-file record.
        {"Byte26EndsFile", data4 + "\n\x1A" + kEnd, {}, kExitFormat, {}},
    };
}

class HexReaderCase : public ImageTest, public ::testing::WithParamInterface<HexCase> {};

TEST_P(HexReaderCase, ReadsOneWindow) {
    const HexCase& c = GetParam();
    Open(WriteFile(c.text), true);
    ReadOutcome outcome = Read();
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus);
    if (c.exitStatus) {
        // The error exit closed the image and released every bank.
        ExpectReleased(true);
        return;
    }
    // Holds for -1 as well as 1: a refused record leaves the window and its banks in place, which
    // lets the checksum case look at the stored bytes.
    EXPECT_EQ(image_._dISize, 65536u);
    for (const auto& [offset, value] : c.bytes) {
        EXPECT_EQ(WindowByte(offset), value) << "window offset " << offset;
    }
    // A window is two banks of 32 KB; the other two slots must stay unused.
    EXPECT_EQ(image_._ppbWBuf[2], nullptr);
    EXPECT_EQ(image_._ppbWBuf[3], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Records, HexReaderCase, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares the whole window, where the EndRecordOnly case samples four offsets.
TEST_F(ImageTest, HexWindowWithoutDataIsAllErased) {
    Open(WriteFile(kEnd), true);
    ASSERT_EQ(Read().result, 1);
    EXPECT_EQ(WindowBytes(0, 65536), std::vector<BYTE>(65536, 0xFF));
}

// The record :00000155AA closes a window: length 0, type 0x55, and a sum of 0x01 + 0x55 + 0xAA =
// 0x100. The reader stops right behind it with 2, and the next call goes on from there in the same
// stream.
TEST_F(ImageTest, HexWindowsFollowOneAnotherInTheStream) {
    Open(WriteFile(HexRecord(0x00, 0x0000, {0x11}) + "\n:00000155AA\n" +
                   HexRecord(0x00, 0x0001, {0x22}) + "\n" + kEnd),
         true);
    ASSERT_EQ(Read().result, 2);
    EXPECT_EQ(WindowBytes(0, 2), (std::vector<BYTE>{0x11, 0xFF}));
    ReleaseBanks(image_);
    ASSERT_EQ(Read().result, 1);
    // The second window starts erased: nothing of the first one is carried over.
    EXPECT_EQ(WindowBytes(0, 2), (std::vector<BYTE>{0xFF, 0x22}));
}

// The first call cannot know that nothing but a line end follows, so it reports another window;
// the second call then meets the end of the file without an end record.
TEST_F(ImageTest, HexFileEndingBehindEndOfWindowRecord) {
    Open(WriteFile(HexRecord(0x00, 0x0000, {0x11}) + "\n:00000155AA\r\n"), true);
    ASSERT_EQ(Read().result, 2);
    ReleaseBanks(image_);
    EXPECT_EQ(Read().exitStatus, kExitFormat);
    ExpectReleased(true);
}

// The same type with one data byte. Its length is what makes it unacceptable, since the
// zero-length form ends a window.
TEST_F(ImageTest, HexEndOfWindowRecordWithLengthIsRefused) {
    Open(WriteFile(HexRecord(0x55, 0x0000, {0x00}) + "\n" + kEnd), true);
    EXPECT_EQ(Read().result, -1);
}

TEST_F(ImageTest, HexRecordPositionIsCountedInCharacters) {
    // CR LF reads as one character in text mode.
    Open(WriteFile("ab\r\n" + HexRecord(0x00, 0x0000, {0x11}) + "\r\n:0000XX"), true);
    EXPECT_EQ(Read().exitStatus, kExitFormat);
    // "ab" and its line end are 3 characters, the first record 13 (colon, 8 header digits, 2 data,
    // 2 checksum), its line end 1. That makes 17, so the second colon is character 18, counting
    // from 1.
    const DWORD secondRecord = 3 + 13 + 1 + 1;
    EXPECT_EQ(image_.reader._dHexRecord, secondRecord);
    // Four zeros follow the colon as characters 19 to 22, and the first X is 23. The count
    // includes the character that stopped the reader, and the second X is never read.
    EXPECT_EQ(image_.reader._dHexChars, secondRecord + 5);
}

}  // namespace
}  // namespace km7::test
