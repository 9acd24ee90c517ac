// The binary reader against the file itself: every window holds the file's bytes at its
// offsets and 0xFF behind the end, the number of windows follows from the length, the results
// are 2 until the last window's 1, and a file starting with ':' is refused. Input byte 0:
// bits 0-1 put 0 to 3 times 32 761 filler bytes in front of the rest, so that small inputs
// cross bank and window boundaries; bit 2 makes reading fail from the offset in bytes 1-2
// times 8; bit 3 makes allocation 1 or 2 fail (bit 4 chooses).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/fuzz/reader_run.hpp"

namespace {

constexpr std::size_t kWindow = 65536;
constexpr std::size_t kFiller = 32761;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using km7::fuzz::Require;
    if (size < 3) {
        return 0;
    }
    const std::uint8_t control = data[0];
    std::string contents((control & 3) * kFiller, '\x5A');
    contents.append(reinterpret_cast<const char*>(data + 3), size - 3);
    const long readErrorAt = (control & 4) ? ((data[1] << 8) | data[2]) * 8L : -1;
    const int allocFailure = (control & 8) ? 1 + ((control >> 4) & 1) : 0;

    std::size_t windows = 0;
    auto end = km7::fuzz::RunReader(
        false, contents, allocFailure, readErrorAt, [&](const km7::fuzz::Window& window) {
            const std::size_t start = windows * kWindow;
            const std::size_t held =
                contents.size() > start ? std::min(kWindow, contents.size() - start) : 0;
            Require(std::memcmp(window.bytes, contents.data() + start, held) == 0,
                    "a window byte differs from the file");
            Require(std::all_of(window.bytes + held, window.bytes + kWindow,
                                [](std::uint8_t b) { return b == 0xFF; }),
                    "the window behind the file's end is not 0xFF");
            const bool more = start + kWindow < contents.size();
            Require(window.result == (more ? 2 : 1), "the result does not follow from the length");
            ++windows;
        });
    const bool colon = !contents.empty() && contents[0] == ':';
    const bool faults = readErrorAt >= 0 || allocFailure > 0;
    if (end.exitStatus >= 0) {
        Require(end.exitStatus == 249 ? colon : end.exitStatus == 244 && allocFailure > 0,
                "a binary error exit without its cause");
    } else if (end.result == -2) {
        Require(contents.empty() || readErrorAt >= 0, "a failed read without a fault");
    } else {
        Require(!colon, "a binary image starting with ':' was taken");
        Require(faults || windows == (contents.size() + kWindow - 1) / kWindow,
                "the number of windows does not follow from the length");
    }
    return 0;
}
