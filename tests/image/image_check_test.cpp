// The image check: the whole image read once through the readers and kept, window by window
// with the identity the readers held after it; failures reported through the image-fault hook
// (by default the error exit); the write's own loads compared with what was kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_check.hpp"
#include "image/image_fault.hpp"
#include "image/read_file.hpp"
#include "platform/heap.hpp"
#include "tests/image/image_fixture.hpp"
#include "tests/support/exit_capture.hpp"
#include "ui/command_line.hpp"
#include "ui/err_msg.hpp"

namespace km7::test {
namespace {

struct Reported {
    int errIndex;
};
void ThrowReported(int errIndex) { throw Reported{errIndex}; }

// The update of the image file at `path`.
CommandRequest UpdateOf(const std::string& path) {
    CommandRequest request;
    request.eKind = REQ_WRITE;
    request.fileName = path;
    return request;
}

// A binary image of `windows` windows, window k filled with k + 1, the identity of `product`
// at the start of every window.
std::string Binary(int windows, const std::string& product = "RW/DVD TRX-7310K") {
    std::string bytes;
    for (int k = 0; k < windows; ++k) {
        std::string window(0x10000, static_cast<char>(k + 1));
        const std::vector<BYTE> block = IdentityBlock(product, static_cast<BYTE>(k));
        window.replace(0, block.size(), std::string(block.begin(), block.end()));
        bytes += window;
    }
    return bytes;
}

class ImageCheckTest : public ImageTest {
protected:
    void TearDown() override {
        image_.faultHook = nullptr;
        ImageTest::TearDown();
    }
    // CheckImage of `path`; the error index the hook saw, or -1.
    int Check(const std::string& path, bool hex) {
        // A report leaves the reading where it stood, as it does for a tool; the tool then
        // closes the image, as this does before the next check.
        CloseImage(image_);
        image_._fgHexFile = hex ? 1 : 0;
        image_.faultHook = ThrowReported;
        try {
            CheckImage(image_, UpdateOf(path));
        } catch (const Reported& reported) {
            return reported.errIndex;
        }
        return -1;
    }
};

TEST_F(ImageCheckTest, KeepsEveryWindowAndItsIdentityAndLeavesTheReadersStateAsItWas) {
    const std::string path = WriteFile(Binary(3));
    std::memset(image_.FileInquiry, 0xAB, sizeof image_.FileInquiry);
    const int blocks = HeapLiveBlocks();
    ASSERT_EQ(Check(path, false), -1);

    EXPECT_EQ(image_._bChkWindows, 3);
    EXPECT_EQ(image_._fgChkMore, 0);
    EXPECT_EQ(HeapLiveBlocks(), blocks + 6);  // the readers' banks, kept
    for (BYTE k = 0; k < 3; ++k) {
        EXPECT_EQ(bCheckedByte(image_, k, 0x100), k + 1);
        EXPECT_EQ(bCheckedByte(image_, k, 0xFFFF), k + 1);
        EXPECT_EQ(image_._ppbChkInquiry[k][6], k) << "window " << int{k};
    }
    EXPECT_EQ(image_._fIn, nullptr);
    EXPECT_EQ(image_._ppbWBuf[0], nullptr);
    EXPECT_EQ(image_._ppbWBuf[1], nullptr);
    EXPECT_EQ(image_.FileInquiry[0], 0xAB) << "the write must find the identities itself";

    ReleaseCheckedImage(image_);
    EXPECT_EQ(HeapLiveBlocks(), blocks);
    EXPECT_EQ(image_._bChkWindows, 0);
}

// A HEX image's last window is never searched: window 1 keeps window 0's identity.
TEST_F(ImageCheckTest, AHexImageKeepsTheIdentityTheWriteWillCopy) {
    const std::vector<BYTE> block = IdentityBlock("RW/DVD TRX-7310K", 7);
    const std::string text = HexRecord(0x00, 0x0040, block) + "\n:00000155AA\n" +
                             HexRecord(0x00, 0x0000, IdentityBlock("OTHER", 9)) + "\n:00000001FF\n";
    ASSERT_EQ(Check(WriteFile(text), true), -1);
    ASSERT_EQ(image_._bChkWindows, 2);
    EXPECT_EQ(image_._ppbChkInquiry[0][6], 7);
    EXPECT_EQ(image_._ppbChkInquiry[1][6], 7);
    EXPECT_EQ(bCheckedByte(image_, 1, 6), 9);
    EXPECT_EQ(bCheckedByte(image_, 1, 0x100), 0xFF);
}

// No chip holds a seventeenth window: the check stops there and says so.
TEST_F(ImageCheckTest, StopsAfterSixteenWindows) {
    ASSERT_EQ(Check(WriteFile(Binary(17)), false), -1);
    EXPECT_EQ(image_._bChkWindows, 16);
    EXPECT_EQ(image_._fgChkMore, 1);
    EXPECT_EQ(image_._ppbWBuf[0], nullptr);
}

TEST_F(ImageCheckTest, FailuresAreReportedThroughTheHookWithTheUpdatesMessage) {
    struct Case {
        const char* what;
        std::string contents;
        bool hex;
        int errIndex;
    };
    std::string badDigit = HexRecord(0x00, 0, {1, 2}) + "\n:00000155AA\n:0100000G";
    std::string badSum = ":00000155AA\n:0100000011EF\n:00000001FF\n";
    const Case cases[] = {
        {"a digit that is none, in window 1", badDigit, true, ERR_FORMAT},
        {"a wrong checksum in window 1", badSum, true, ERR_FORMAT},
        {"a binary image starting with ':'", ":00000001FF", false, ERR_FORMAT},
        {"an empty binary image", "", false, ERR_READ_INPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Check(WriteFile(c.contents), c.hex), c.errIndex);
    }
    EXPECT_EQ(Check(WriteFile("x", "missing") + "-not-there", false), ERR_OPEN_INPUT);
    FileInjectReadError(0x10000 + 5);
    EXPECT_EQ(Check(WriteFile(Binary(2)), false), ERR_READ_INPUT);
    HeapInjectFailure(3);  // window 1's first bank
    EXPECT_EQ(Check(WriteFile(Binary(2)), false), ERR_ALLOC);
    HeapClearFailure();
}

// Without a hook the readers end through the error exit: the update's message and status.
TEST_F(ImageCheckTest, TheDefaultHookIsTheErrorExit) {
    image_._fgHexFile = 1;
    const std::string path = WriteFile(":0100000G");
    std::optional<int> status = RunToExit([&] { CheckImage(image_, UpdateOf(path)); });
    EXPECT_EQ(status, std::optional<int>(249));
    ExpectReleased(true);
}

// The write's load of window k must be the checked window k, with the same verdict on a
// further window.
TEST_F(ImageCheckTest, ALoadedWindowIsComparedWithTheCheckedOne) {
    const std::string path = WriteFile(Binary(2));
    ASSERT_EQ(Check(path, false), -1);
    Open(path, false);
    ASSERT_EQ(Read().result, std::optional<int>(2));
    EXPECT_EQ(fgSameAsChecked(image_, 0, 1), 1);
    EXPECT_EQ(fgSameAsChecked(image_, 0, 0), 0);  // the check saw a further window
    EXPECT_EQ(fgSameAsChecked(image_, 1, 1), 0);  // another window's bytes
    EXPECT_EQ(fgSameAsChecked(image_, 2, 1), 0);  // a window the check never saw
    image_._ppbWBuf[1][0x7FFF] ^= 1;
    EXPECT_EQ(fgSameAsChecked(image_, 0, 1), 0);
    ReleaseBanks(image_);
    Close();
}

}  // namespace
}  // namespace km7::test
