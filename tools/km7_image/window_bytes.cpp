/*
 * Loads a raw file into 64 KB windows and extends the list on request. ReadWindows judges the file
 * by its size, reads it in one go and spreads the bytes over windows already filled with 0xFF.
 * PadWindows adds erased windows and never shortens the list.
 */
#include "tools/km7_image/window_bytes.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "image/banks.hpp"
#include "tools/km7_image/errors.hpp"
#include "tools/km7_image/input_file.hpp"

namespace km7::imagetool {

std::vector<WindowBytes> ReadWindows(const std::string& path) {
    // The size decides before anything is read: a file too large for any chip is not read.
    const std::uint64_t size = RegularFileSize(path);
    if (size == 0) {
        throw ToolError(path + ": the file is empty");
    }
    // Rounds up: 65536 bytes give 1 window, 65537 give 2. An empty file would give 0, and callers
    // use windows[0], hence the refusal above.
    const std::uint64_t count = (size + kWindowSize - 1) / kWindowSize;
    if (count > kMaxImageWindows) {
        throw ToolError(path + ": " + std::to_string(size) + " bytes need " +
                        std::to_string(count) +
                        " windows of 64 KB; the drive's flash addresses "
                        "cover " +
                        std::to_string(kMaxImageWindows));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ToolError(path + ": cannot open: " + std::strerror(errno));
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a file that shrank after its size was taken, as well as a failed read.
    if (static_cast<std::uint64_t>(in.gcount()) != size) {
        throw ToolError(path + ": read error");
    }
    std::vector<WindowBytes> windows(static_cast<std::size_t>(count),
                                     WindowBytes(kWindowSize, 0xFF));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Byte 65537 goes to window 1, offset 1; whatever the file does not reach stays 0xFF.
        windows[i / kWindowSize][i % kWindowSize] = bytes[i];
    }
    return windows;
}

void PadWindows(const std::string& path, std::vector<WindowBytes>& windows, std::size_t count) {
    if (count < windows.size()) {
        throw ToolError(path + " holds " + std::to_string(windows.size()) + " windows; --windows " +
                        std::to_string(count) + " would drop some");
    }
    windows.resize(count, WindowBytes(kWindowSize, 0xFF));
}

}  // namespace km7::imagetool
