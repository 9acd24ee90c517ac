#include "tools/km7_image/window_bytes.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "image/banks.hpp"
#include "tools/km7_image/errors.hpp"

namespace km7::imagetool {

std::vector<WindowBytes> ReadWindows(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ToolError(path + ": cannot open: " + std::strerror(errno));
    }
    std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw ToolError(path + ": read error");
    }
    if (bytes.empty()) {
        throw ToolError(path + ": the file is empty");
    }
    const std::size_t count = (bytes.size() + kWindowSize - 1) / kWindowSize;
    if (count > kMaxImageWindows) {
        throw ToolError(path + ": " + std::to_string(bytes.size()) + " bytes need " +
                        std::to_string(count) +
                        " windows of 64 KB; the drive's flash addresses "
                        "cover " +
                        std::to_string(kMaxImageWindows));
    }
    std::vector<WindowBytes> windows(count, WindowBytes(kWindowSize, 0xFF));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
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
