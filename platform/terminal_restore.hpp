// The terminal as the program found it, put back on every way out: the exit actions, a plain
// process exit, and the fatal signals (the signal is raised again once the terminal is back).
#pragma once

#include <termios.h>

#include <string_view>

namespace km7 {

// The keyboard's terminal modes before it changed them.
void RememberTerminalModes(int fd, const termios& modes);
// Bytes that leave the mirror's screen modes (at most 63), written to `fd`.
void RememberScreenRestore(int fd, std::string_view sequence);
// The mirror left its screen modes by itself: nothing more to write.
void ForgetScreenRestore();
// Writes the screen restore and puts the modes back, each once. Safe in a signal handler.
void RestoreTerminal();

}  // namespace km7
