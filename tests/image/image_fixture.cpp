/*
 * Takes the image readers' tests from a clean start to a result they can inspect, and builds the
 * input they read. Open sets the file handle, the HEX flag and a fresh reader state in the shared
 * image_, so it must come before Read, which calls the reader once on that image. The window and
 * inquiry accessors then look at what the reader left there.
 */
#include "tests/image/image_fixture.hpp"

#include <cstdio>
#include <fstream>

#include "image/identity.hpp"
#include "image/image_state.hpp"
#include "image/read_file.hpp"
#include "platform/console.hpp"
#include "platform/heap.hpp"
#include "tests/support/exit_capture.hpp"
#include "tests/support/test_image.hpp"

namespace km7::test {

void ImageTest::SetUp() {
    ResetConsole();
    HeapClearFailure();
    previousBus_ = InstallPortBus(&bus_);
}

void ImageTest::TearDown() {
    TidyImage(image_);
    HeapClearFailure();
    // bus_ is destroyed with the fixture, so the earlier bus must be back in place before that.
    InstallPortBus(previousBus_);
}

std::string ImageTest::WriteFile(const std::string& contents, const std::string& name) {
    std::string path = TempPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // The stream is closed as the function returns, so the contents are flushed before a caller
    // opens the path.
    return path;
}

void ImageTest::Open(const std::string& path, bool hex) {
    image_._fgHexFile = hex ? 1 : 0;
    image_._fIn = kfopen(path.c_str(), hex ? "r" : "rb");
    ASSERT_NE(image_._fIn, nullptr) << path;
    image_.reader = ImageReader{};
}

ReadOutcome ImageTest::Read() {
    ReadOutcome outcome;
    // If iReadFile takes the error exit, the assignment is never reached and result stays empty.
    outcome.exitStatus = RunToExit([&] { outcome.result = iReadFile(image_); });
    return outcome;
}

void ImageTest::Close() {
    kfclose(image_._fIn);
    image_._fIn = nullptr;
}

void ImageTest::ExpectReleased(bool closed) const {
    EXPECT_EQ(HeapLiveBlocks(), 0);
    for (BYTE* bank : image_._ppbWBuf) {
        EXPECT_EQ(bank, nullptr);
    }
    if (closed) {
        EXPECT_EQ(image_._fIn, nullptr);
    }
}

BYTE ImageTest::WindowByte(DWORD offset) const {
    return image_._ppbWBuf[offset >> 15][offset & 0x7FFF];
}

std::vector<BYTE> ImageTest::WindowBytes(DWORD offset, DWORD count) const {
    std::vector<BYTE> bytes;
    for (DWORD i = 0; i < count; ++i) {
        // Offsets wrap at 64 KB: two bytes from 0xFFFF are the window's last and its first.
        bytes.push_back(WindowByte((offset + i) & 0xFFFF));
    }
    return bytes;
}

std::vector<BYTE> ImageTest::Inquiry() const {
    return std::vector<BYTE>(image_.FileInquiry, image_.FileInquiry + kIdentityLength);
}

std::string HexRecord(BYTE type, WORD address, const std::vector<BYTE>& data) {
    std::vector<BYTE> bytes = {static_cast<BYTE>(data.size()), static_cast<BYTE>(address >> 8),
                               static_cast<BYTE>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (BYTE byte : bytes) {
        sum += byte;
    }
    // Makes all the record's bytes add up to 0 modulo 256. For 00 00 01 55 the sum is 0x56 and the
    // checksum 0xAA; a low byte of 0 gives 0x100, which the cast turns into 0x00.
    bytes.push_back(static_cast<BYTE>(0x100 - (sum & 0xFF)));
    std::string record = ":";
    char digits[3];
    for (BYTE byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        record += digits;
    }
    return record;
}

std::vector<BYTE> IdentityBlock(const std::string& product, BYTE marker) {
    std::vector<BYTE> block(56, 0x00);
    const BYTE header[6] = {0x05, 0x80, 0x00, 0x31, 0x5B, 0x00};
    std::copy(header, header + 6, block.begin());
    block[6] = marker;
    for (int i = 0; i < 16; ++i) {
        // A product longer than 16 characters is cut, a shorter one filled up with blanks.
        block[16 + i] = i < static_cast<int>(product.size()) ? static_cast<BYTE>(product[i]) : ' ';
    }
    return block;
}

}  // namespace km7::test
