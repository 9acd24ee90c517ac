// Firmware images for tests, built here from first principles (not with the program's or the
// tools' code): raw window data, an identity block, and the HEX and binary file forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace km7::test {

struct Identity {
    std::string vendor = "KARVOLIN";
    std::string product = "RW/DVD TRX-7310K";
    std::string revision = "1.30";
    std::string date = "2003/06/30";
};

class TestImage {
public:
    // `windows` windows of 64 KB, filled with a pattern that has no 0xFF-only stretches.
    explicit TestImage(int windows, std::uint32_t seed = 1);

    // The 56-byte identity block at `offset` (header, then the fields blank-padded).
    void PlaceIdentity(std::size_t offset, const Identity& identity);
    std::vector<BYTE>& Bytes() { return bytes_; }
    const std::vector<BYTE>& Bytes() const { return bytes_; }

    // 16-byte data records per window, an end-of-window record after each window but the
    // last, then the end-of-file record.
    std::string HexText() const;
    void WriteHex(const std::string& path) const;
    void WriteBinary(const std::string& path) const;

    // The 16-bit sum of every byte of every window (0xFF fill included).
    WORD Checksum() const;

private:
    std::vector<BYTE> bytes_;
};

// A fresh path under the temporary directory, for this test in this process.
std::string TempPath(const std::string& name);

// `image` with the default identity at `identityAt`, written as the binary image
// TempPath(name) + ".KBN"; the path without extension, as the program's command line takes it.
std::string WriteIdentifiedBinary(TestImage& image, std::size_t identityAt,
                                  const std::string& name = "fw");

}  // namespace km7::test
