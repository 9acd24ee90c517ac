// The HEX reader on any text: it returns 2, 1 or -1, or ends the program with "input file
// format mismatched!" or "fail to allocate memory!", and never loses a bank or reads outside
// one. The first input byte chooses an allocation that fails (0: none); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/reader_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using km7::fuzz::Require;
    if (size == 0) {
        return 0;
    }
    const int allocFailure = data[0] < 0xF0 ? 0 : data[0] - 0xEF;
    const std::string contents(reinterpret_cast<const char*>(data + 1), size - 1);
    int earlier = 0;
    auto end = km7::fuzz::RunReader(true, contents, allocFailure, -1,
                                    [&](const km7::fuzz::Window& window) {
                                        Require(window.result == 2 || window.result == 1,
                                                "a HEX window result other than 2 or 1");
                                        ++earlier;
                                    });
    if (end.exitStatus >= 0) {
        Require(end.exitStatus == 249 || end.exitStatus == 244,
                "a HEX error exit other than format or memory");
        Require(end.exitStatus != 244 || allocFailure > 0, "memory ran out without a fault");
    } else {
        Require(end.result == 2 || end.result == 1 || end.result == -1,
                "a HEX result other than 2, 1 or -1");
    }
    Require(earlier == end.windows, "windows were lost");
    return 0;
}
