// Writing all of a buffer to a file descriptor, with write() alone: safe in a signal handler.
#pragma once

#include <cstddef>

namespace km7 {

// False when the descriptor takes no more (the terminal is gone, a broken pipe).
bool WriteAll(int fd, const char* data, std::size_t length);

}  // namespace km7
