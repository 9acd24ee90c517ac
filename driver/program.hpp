// The program's entry. Never returns: it ends the process with 0 after an update, 1 after the
// usage text, 240-255 after a fatal error.
#pragma once

namespace km7 {

[[noreturn]] int main(int iArgc, char** ppcArgv);

}  // namespace km7
