// The keyboard when standard input is a terminal: raw, non-blocking, no echo, and no signal
// keys, so that Ctrl-C is a key like any other while the drive is being flashed (an update cut
// short leaves a drive that does not start). The modes come back at exit and on fatal signals.
#pragma once

#include <string>

#include "platform/keyboard.hpp"

namespace km7 {

class TerminalKeyboard final : public KeySource {
public:
    explicit TerminalKeyboard(int fd) : fd_(fd) {}

    // False, with the terminal untouched, when `fd` is not a terminal.
    bool EnterRawMode();

    bool KeyWaiting() override;
    int ReadKey() override;

private:
    int fd_;
    std::string pending_;  // bytes read from the terminal, not yet taken as keys
};

}  // namespace km7
