// The binary reader: windows from the file's length, the ':' check, read errors, the identity
// search of each window's first half, and a fresh start whenever the image is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/banks.hpp"
#include "image/read_file.hpp"
#include "platform/heap.hpp"
#include "tests/image/image_fixture.hpp"

namespace km7::test {
namespace {

// File byte i: never 0xFF and never ':' in the first place, so fill and data differ.
BYTE Pattern(std::size_t i) { return static_cast<BYTE>(i * 7 % 251); }

// Since 251 is prime and does not divide the window size, a window's bytes differ from those of
// its neighbour: offset 0 holds 0 in the first window and 65536 * 7 % 251 = 175 in the second. A
// window loaded twice therefore shows.
std::string Binary(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>(Pattern(i));
    }
    return bytes;
}

struct LengthCase {
    std::size_t length;
    std::vector<int> results;  // one a call, until the last window
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in LengthCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.length << " bytes"; }

class BinaryLength : public ImageTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(BinaryLength, LoadsWindowsUpToTheLength) {
    const LengthCase& c = GetParam();
    Open(WriteFile(Binary(c.length)), false);
    for (std::size_t window = 0; window < c.results.size(); ++window) {
        SCOPED_TRACE(window);
        ReadOutcome outcome = Read();
        ASSERT_EQ(outcome.result, c.results[window]);
        ASSERT_EQ(image_._dISize, 65536u);
        for (DWORD offset = 0; offset < 65536; ++offset) {
            std::size_t file = window * 65536 + offset;
            // With a length of 65537, the second window takes only offset 0 from the file; offsets
            // 1 to 65535 must be fill.
            BYTE expected = file < c.length ? Pattern(file) : 0xFF;
            ASSERT_EQ(WindowByte(offset), expected) << "file offset " << file;
        }
        // The caller owns the banks of a loaded window and gives them back before the next call.
        ReleaseBanks(image_);
    }
}

// The lengths sit on both sides of the bank boundary (32768) and the window boundary (65536). An
// exact multiple such as 131072 ends with a full window returning 1, not with an empty third one.
// The length is also the test's name, so it must not occur twice.
INSTANTIATE_TEST_SUITE_P(Lengths, BinaryLength,
                         ::testing::Values(LengthCase{1, {1}}, LengthCase{32768, {1}},
                                           LengthCase{32769, {1}}, LengthCase{65536, {1}},
                                           LengthCase{65537, {2, 1}}, LengthCase{131072, {2, 1}},
                                           LengthCase{131073, {2, 2, 1}}),
                         [](const auto& info) { return std::to_string(info.param.length); });

TEST_F(ImageTest, BinaryEmptyFileAllocatesNothing) {
    Open(WriteFile(""), false);
    int before = HeapAllocationCount();
    EXPECT_EQ(Read().result, -2);
    EXPECT_EQ(HeapAllocationCount(), before);
}

// The text is a valid HEX file opened in the wrong mode. The unchanged allocation count shows that
// the check comes before the banks, and the null `_fIn` that the error exit closed the image.
TEST_F(ImageTest, BinaryStartingWithColonIsRefusedBeforeAnyBank) {
    Open(WriteFile(":00000001FF\r\n"), false);
    int before = HeapAllocationCount();
    EXPECT_EQ(Read().exitStatus, kExitFormat);
    EXPECT_EQ(HeapAllocationCount(), before);
    EXPECT_EQ(image_._fIn, nullptr);
}

TEST_F(ImageTest, BinaryColonLaterInFileIsData) {
    Open(WriteFile("x:"), false);
    ASSERT_EQ(Read().result, 1);
    EXPECT_EQ(WindowBytes(0, 3), (std::vector<BYTE>{'x', ':', 0xFF}));
}

// Overwrites in place, so later offsets stay put. The block must fit inside the file: past its
// end, `replace` would lengthen the string and change the number of windows.
std::string WithBlock(std::string file, std::size_t offset, const std::vector<BYTE>& block) {
    file.replace(offset, block.size(), std::string(block.begin(), block.end()));
    return file;
}

TEST_F(ImageTest, BinaryIdentityOfSecondWindowReplacesFirst) {
    std::string file = WithBlock(Binary(3 * 65536), 0x1000, IdentityBlock("WINDOW ZERO", 1));
    // 0x7FC8 + 56 = 0x8000, so the block fills the last 56 bytes of the first half: the latest
    // position that is still searched.
    file = WithBlock(file, 65536 + 0x7FC8, IdentityBlock("WINDOW ONE", 2));  // ends at 98303
    file = WithBlock(file, 2 * 65536 + 0x8000, IdentityBlock("SECOND HALF", 3));
    Open(WriteFile(file), false);
    ASSERT_EQ(Read().result, 2);
    EXPECT_EQ(Inquiry(), IdentityBlock("WINDOW ZERO", 1));
    ReleaseBanks(image_);
    ASSERT_EQ(Read().result, 2);
    EXPECT_EQ(Inquiry(), IdentityBlock("WINDOW ONE", 2));
    ReleaseBanks(image_);
    ASSERT_EQ(Read().result, 1);
    // The third window has a block only in its second half, so the identity found in the second
    // window remains.
    EXPECT_EQ(Inquiry(), IdentityBlock("WINDOW ONE", 2));
}

TEST_F(ImageTest, BinaryIdentityInSecondHalfOfWindowNeverFound) {
    // 0x8000 is the first offset behind the searched half.
    Open(WriteFile(WithBlock(Binary(65536), 0x8000, IdentityBlock("SECOND HALF"))), false);
    ASSERT_EQ(Read().result, 1);
    EXPECT_EQ(Inquiry(), std::vector<BYTE>(56, 0x00));
}

TEST_F(ImageTest, BinaryReadErrorReleasesTheBanksOfTheCall) {
    struct ErrorCase {
        long errorAt;
        std::vector<int> results;
    };
    // Offsets 0 and 20000 fail in the first bank, 40000 in the second, when the first is already
    // allocated, and 70000 in the second window, after one good result.
    for (const ErrorCase& c : {ErrorCase{0, {-2}}, ErrorCase{20000, {-2}}, ErrorCase{40000, {-2}},
                               ErrorCase{70000, {2, -2}}}) {
        SCOPED_TRACE(c.errorAt);
        std::string path = WriteFile(Binary(131072));
        FileInjectReadError(c.errorAt);
        Open(path, false);
        for (int expected : c.results) {
            ASSERT_EQ(Read().result, expected);
            // Only a loaded window is released here. After -2 the reader must have released its
            // own banks, which ExpectReleased then checks.
            if (expected == 2) {
                ReleaseBanks(image_);
            }
        }
        ExpectReleased(false);
        Close();
    }
}

TEST_F(ImageTest, BinaryReopenedImageIsReadFromItsFirstByte) {
    std::string path = WriteFile(Binary(131072));
    Open(path, false);
    ASSERT_EQ(Read().result, 2);
    ReleaseBanks(image_);
    Close();

    Open(path, false);
    ASSERT_EQ(Read().result, 2);
    // Had the old position survived, offset 0 would hold 175, the first byte of the second window,
    // instead of 0.
    EXPECT_EQ(WindowBytes(0, 4),
              (std::vector<BYTE>{Pattern(0), Pattern(1), Pattern(2), Pattern(3)}));
}

TEST_F(ImageTest, BinaryReopenedImageHasItsLengthTakenAgain) {
    std::string path = WriteFile(Binary(131072));
    Open(path, false);
    ASSERT_EQ(Read().result, 2);
    ReleaseBanks(image_);
    Close();

    WriteFile(Binary(100));  // the same name, now one short window
    Open(path, false);
    // A length remembered from the first opening, 131072, would give 2 here, and offset 100 would
    // not be fill.
    ASSERT_EQ(Read().result, 1);
    EXPECT_EQ(WindowByte(99), Pattern(99));
    EXPECT_EQ(WindowByte(100), 0xFF);
}

}  // namespace
}  // namespace km7::test
