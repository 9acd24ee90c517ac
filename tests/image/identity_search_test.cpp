// The identity search over bank 0, on a window placed in the banks directly, and as the HEX
// reader runs it at the end of a window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/banks.hpp"
#include "image/identity.hpp"
#include "tests/image/image_fixture.hpp"

namespace km7::test {
namespace {

// Puts identity blocks at chosen offsets of a 64 KB window and checks which of them ends up in
// FileInquiry. The fixture's tests write the bytes straight into two allocated banks and call
// SearchIdentity themselves, while the HEX tests go through Open and Read, so that the search runs
// inside the reader. Where no block may be taken, the expected bytes are the zero start value or
// what was in FileInquiry before. Markers and product texts tell the blocks apart.
class IdentitySearch : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        AllocBank(image_, 0);
        AllocBank(image_, 1);
    }
    void Place(DWORD offset, const std::vector<BYTE>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The bank and index are worked out for each byte, so a block may cross from one bank
            // to the next: offset 0x7FFF is bank 0, index 0x7FFF, and offset 0x8000 is bank 1,
            // index 0. Offsets must stay below 0x10000, since SetUp allocates two banks.
            image_._ppbWBuf[(offset + i) >> 15][(offset + i) & 0x7FFF] = bytes[i];
        }
    }
};

TEST_F(IdentitySearch, NoHeaderKeepsStartValue) {
    SearchIdentity(image_);
    EXPECT_EQ(Inquiry(), std::vector<BYTE>(56, 0x00));
}

TEST_F(IdentitySearch, LastMatchInBank0Wins) {
    Place(0x0100, IdentityBlock("FIRST", 1));
    Place(0x2000, IdentityBlock("SECOND", 2));
    SearchIdentity(image_);
    EXPECT_EQ(Inquiry(), IdentityBlock("SECOND", 2));
}

TEST_F(IdentitySearch, BlockEndingAtBankEndIsTaken) {
    // 32712 + 56 = 32768, so the block's last byte is the last byte of bank 0.
    Place(32712, IdentityBlock("EDGE", 3));
    SearchIdentity(image_);
    EXPECT_EQ(Inquiry(), IdentityBlock("EDGE", 3));
}

TEST_F(IdentitySearch, HeaderWhoseBlockRunsIntoBank1IsIgnored) {
    // 32713 is the first start that pushes a byte into bank 1, and 32762 the last that leaves the
    // six header bytes in bank 0. The header can thus be matched whole at each start, and only the
    // block's length rules it out.
    for (DWORD start : {32713u, 32740u, 32762u}) {
        SCOPED_TRACE(start);
        Place(0x0040, IdentityBlock("EARLIER", 4));
        Place(start, IdentityBlock("STRADDLING", 5));
        SearchIdentity(image_);
        EXPECT_EQ(Inquiry(), IdentityBlock("EARLIER", 4));
        // Clears this pass's header from both banks, so that the next start is tried without it.
        Place(start, std::vector<BYTE>(56, 0xFF));
    }
}

TEST_F(IdentitySearch, HeaderInBank1IsNotFound) {
    Place(0x8000, IdentityBlock("BANK ONE", 6));
    Place(0xC000, IdentityBlock("BANK ONE", 7));
    SearchIdentity(image_);
    EXPECT_EQ(Inquiry(), std::vector<BYTE>(56, 0x00));
}

TEST_F(IdentitySearch, NoMatchKeepsEarlierFind) {
    Place(0x0300, IdentityBlock("KEPT", 8));
    SearchIdentity(image_);
    // With the block gone the second search meets no header, and must leave FileInquiry alone
    // rather than reset it.
    Place(0x0300, std::vector<BYTE>(56, 0xFF));
    SearchIdentity(image_);
    EXPECT_EQ(Inquiry(), IdentityBlock("KEPT", 8));
}

TEST_F(IdentitySearch, PartialHeaderIsNoMatch) {
    std::vector<BYTE> block = IdentityBlock("ALMOST", 9);
    // Changes the last of the six header bytes, so the first five still match.
    block[5] = 0x01;
    Place(0x0400, block);
    SearchIdentity(image_);
    EXPECT_EQ(Inquiry(), std::vector<BYTE>(56, 0x00));
}

// Data records that carry an identity block at `offset` of the window.
std::string IdentityRecords(WORD offset, const std::vector<BYTE>& block) {
    // The 56 bytes go out as two records of 28, the second addressed 28 further on: 0x0100 and
    // 0x011C.
    return HexRecord(0x00, offset, std::vector<BYTE>(block.begin(), block.begin() + 28)) + "\n" +
           HexRecord(0x00, static_cast<WORD>(offset + 28),
                     std::vector<BYTE>(block.begin() + 28, block.end())) +
           "\n";
}

TEST_F(ImageTest, HexSearchRunsAtEndOfWindowRecord) {
    Open(WriteFile(IdentityRecords(0x0100, IdentityBlock("FIRST", 1)) +
                   IdentityRecords(0x2000, IdentityBlock("SECOND", 2)) + ":00000155AA\n" +
                   ":00000001FF\n"),
         true);
    ASSERT_EQ(Read().result, 2);
    EXPECT_EQ(Inquiry(), IdentityBlock("SECOND", 2));
}

TEST_F(ImageTest, HexHeaderInBank1NotFound) {
    Open(WriteFile(IdentityRecords(0x8000, IdentityBlock("BANK ONE")) + ":00000155AA\n"), true);
    ASSERT_EQ(Read().result, 2);
    EXPECT_EQ(Inquiry(), std::vector<BYTE>(56, 0x00));
}

TEST_F(ImageTest, HexWindowEndedByEndOfFileRecordIsNotSearched) {
    image_.FileInquiry[0] = 0x42;  // what an earlier window left
    Open(WriteFile(IdentityRecords(0x0100, IdentityBlock("NEVER SEEN")) + ":00000001FF\n"), true);
    // The end-of-file record gives 1, where the type 0x55 record in the tests above gives 2.
    ASSERT_EQ(Read().result, 1);
    std::vector<BYTE> expected(56, 0x00);
    expected[0] = 0x42;
    EXPECT_EQ(Inquiry(), expected);
}

TEST(ImageState, AFreshImageCarriesTheStartIdentity) {
    const ImageState image;
    EXPECT_EQ(std::vector<BYTE>(image.FileInquiry, image.FileInquiry + 56),
              std::vector<BYTE>(56, 0x00));
    EXPECT_STREQ(reinterpret_cast<const char*>(image.imodel), "RW/DVD TRX-7310K");
    EXPECT_STREQ(reinterpret_cast<const char*>(image.ivendor), "           ");
    EXPECT_STREQ(reinterpret_cast<const char*>(image.irevision), "");
    EXPECT_STREQ(reinterpret_cast<const char*>(image.idate), "");
}

}  // namespace
}  // namespace km7::test
