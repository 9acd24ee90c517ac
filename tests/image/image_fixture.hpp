// Start-of-run state for the image readers' in-process tests: a fresh image, the run under way, a
// recording bus for the leave-flash-mode command of the error exit, and helpers that write an image
// file, open it as the write command does and run the reader to its result or its exit.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/run_state.hpp"
#include "image/image_state.hpp"
#include "platform/recording_bus.hpp"
#include "platform/types.hpp"

namespace km7::test {

// What one call of iReadFile came to: a result, or the exit status of the error exit.
struct ReadOutcome {
    std::optional<int> result;
    std::optional<int> exitStatus;
};

inline constexpr int kExitFormat = 249;  // "input file format mismatched!"
inline constexpr int kExitAlloc = 244;   // "fail to allocate memory!"

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `contents` to a fresh file and returns its path.
    std::string WriteFile(const std::string& contents, const std::string& name = "image");
    // Opens `path` as image_._fIn ("r" for HEX, "rb" for binary) and starts the readers afresh.
    void Open(const std::string& path, bool hex);
    ReadOutcome Read();
    // Closes image_._fIn as the write command does, after the last window.
    void Close();
    // Every bank released and its entry empty; with `closed`, image_._fIn closed too.
    void ExpectReleased(bool closed) const;

    // Byte `offset` of the loaded window (bank offset >> 15, index offset & 0x7FFF).
    BYTE WindowByte(DWORD offset) const;
    std::vector<BYTE> WindowBytes(DWORD offset, DWORD count) const;
    std::vector<BYTE> Inquiry() const;

    // The run under way, which the error exit tidies through: it closes the file and releases
    // the banks. Its image is the one the readers read into, fresh for each test.
    RunState run_{CommandRequest{}};
    ImageState& image_ = run_.image;

private:
    RecordingBus bus_;
    PortBus* previousBus_ = nullptr;
};

// One HEX record from its fields, checksum computed: ":LLAAAATT<data>CC".
std::string HexRecord(BYTE type, WORD address, const std::vector<BYTE>& data);
// A 56-byte identity block: the header, then the product in blank-padded ASCII and a marker
// byte at offset 6 that tells blocks apart.
std::vector<BYTE> IdentityBlock(const std::string& product, BYTE marker = 0);

}  // namespace km7::test
