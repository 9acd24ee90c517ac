/*
 * Makes firmware images in memory and turns them into files. A seeded generator fills whole 64 KB
 * windows, an identity block can be laid over that pattern, and the text, binary and checksum
 * forms are each computed from the bytes as they stand at the call, so edits must come first. File
 * paths are made unique by process, test and name.
 */
#include "tests/support/test_image.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace km7::test {

TestImage::TestImage(int windows, std::uint32_t seed)
    : bytes_(static_cast<std::size_t>(windows) * 0x10000) {
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on every run.
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (BYTE& byte : bytes_) {
        state = state * 1103515245u + 12345u;
        // Bits 16-23 are taken because the lowest bits of such a generator repeat after very few
        // steps.
        byte = static_cast<BYTE>(state >> 16);
    }
}

// The caller must leave 56 bytes from the offset inside the image; bytes that no field covers end
// up zero.
void TestImage::PlaceIdentity(std::size_t offset, const Identity& identity) {
    static const BYTE header[6] = {0x05, 0x80, 0x00, 0x31, 0x5B, 0x00};
    BYTE* block = bytes_.data() + offset;
    for (int i = 0; i < 56; ++i) {
        block[i] = 0x00;
    }
    for (int i = 0; i < 6; ++i) {
        block[i] = header[i];
    }
    auto field = [&](int at, int length, const std::string& text) {
        for (int i = 0; i < length; ++i) {
            // Longer text is cut at the field's length: "ABC" in the 8-byte vendor field gets five
            // blanks, a ninth character is dropped.
            block[at + i] = i < static_cast<int>(text.size()) ? static_cast<BYTE>(text[i]) : ' ';
        }
    };
    field(8, 8, identity.vendor);
    field(16, 16, identity.product);
    field(32, 4, identity.revision);
    field(44, 10, identity.date);
}

std::string TestImage::HexText() const {
    std::string out;
    const std::size_t windows = bytes_.size() / 0x10000;
    char line[64];
    for (std::size_t window = 0; window < windows; ++window) {
        for (unsigned offset = 0; offset < 0x10000; offset += 16) {
            const BYTE* data = bytes_.data() + window * 0x10000 + offset;
            // The sum starts with the record's length and both address bytes; the type is 0 and
            // adds nothing.
            unsigned sum = 16 + (offset >> 8) + (offset & 0xFF);
            int length = std::snprintf(line, sizeof line, ":10%04X00", offset);
            for (int i = 0; i < 16; ++i) {
                length += std::snprintf(line + length, sizeof line - length, "%02X", data[i]);
                sum += data[i];
            }
            // The last byte brings the record's sum to 0 modulo 256: sixteen zero bytes at offset
            // 0 sum to 0x10 and give F0. The outer mask turns 0x100 into 00.
            std::snprintf(line + length, sizeof line - length, "%02X\r\n",
                          (0x100 - (sum & 0xFF)) & 0xFF);
            out += line;
        }
        out += window + 1 < windows ? ":00000155AA\r\n" : ":00000001FF\r\n";
    }
    return out;
}

void TestImage::WriteHex(const std::string& path) const {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << HexText();
}

void TestImage::WriteBinary(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()),
              static_cast<std::streamsize>(bytes_.size()));
}

WORD TestImage::Checksum() const {
    unsigned sum = 0;
    for (BYTE byte : bytes_) {
        sum += byte;
    }
    // The cast keeps the low 16 bits: one window of 0xFF sums to 0xFF0000 and gives 0.
    return static_cast<WORD>(sum);
}

namespace {

// One folder for every file of this test process, removed when the process ends. The process
// in the name: the same test may run at the same time in another build tree on this machine,
// and must not share, or remove, this one's files. A child the process forks sees the same
// folder and leaves it to its parent.
class ProcessDirectory {
public:
    ProcessDirectory()
        : owner_(getpid()), path_(::testing::TempDir() + "km7_" + std::to_string(owner_) + "/") {
        std::filesystem::create_directories(path_);
    }
    ~ProcessDirectory() {
        // A forked child that exits normally runs this destructor too, and would delete files its
        // parent still uses.
        if (getpid() == owner_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::string& Path() const { return path_; }

private:
    // Must stay declared before the path, whose initializer reads it.
    pid_t owner_;
    std::string path_;
};

// Made in the test process itself, before any child is forked.
const ProcessDirectory kProcessDirectory;

}  // namespace

std::string TempPath(const std::string& name) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test =
        info != nullptr ? std::string(info->test_suite_name()) + "_" + info->name() : "km7";
    for (char& c : test) {
        // Parameterized tests have slashes in their names, which would point into folders nobody
        // made.
        if (c == '/') {
            c = '_';
        }
    }
    return kProcessDirectory.Path() + test + "_" + name;
}

std::string WriteIdentifiedBinary(TestImage& image, std::size_t identityAt,
                                  const std::string& name) {
    // Changes the caller's image, so a checksum taken afterwards includes the identity block.
    image.PlaceIdentity(identityAt, Identity{});
    const std::string base = TempPath(name);
    image.WriteBinary(base + ".KBN");
    return base;
}

}  // namespace km7::test
