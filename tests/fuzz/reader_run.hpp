// One fuzz input through iReadFile, window by window, as the write command calls it: the file
// written, opened in the reader's mode, read until the last window or the error exit, and the
// state every reader must leave behind checked. A broken promise aborts, which libFuzzer
// reports with the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace km7::fuzz {

struct Window {
    const std::uint8_t* bytes;  // the 65 536 bytes of the banks
    int result;                 // what iReadFile returned for it
};

struct RunEnd {
    int windows = 0;      // windows loaded
    int result = 0;       // the last result, when the reader returned
    int exitStatus = -1;  // the status of the error exit, or -1
};

// `allocFailure` > 0 makes that allocation (1 = the next) fail; `readErrorAt` >= 0 makes
// reading fail from that file offset on.
RunEnd RunReader(bool hex, const std::string& contents, int allocFailure, long readErrorAt,
                 const std::function<void(const Window&)>& onWindow);

// Aborts with the message when `condition` is false.
void Require(bool condition, const char* what);

}  // namespace km7::fuzz
