// Mirrors the console model to a terminal while the program runs. The console reports every
// operation, and an update performs hundreds of thousands of them, so a change only marks the
// screen; it is sent at most every 30 ms of real time, before every delay (the program is
// about to wait: the screen must be current), and at the end.
#pragma once

#include <cstdint>

#include "platform/clock.hpp"
#include "platform/terminal_renderer.hpp"

namespace km7 {

class TerminalMirror {
public:
    explicit TerminalMirror(int fd) : fd_(fd) {}

    // Enters the alternate screen (where the terminal has one) and follows the console from
    // now on, on a terminal that shows the screen's first `rows` rows.
    void Start(int rows = kScreenRows, TerminalScreens screens = TerminalScreens::kAlternate);
    // Sends the changes, if any.
    void Flush();
    // The last changes, back to the normal screen, and the final screen printed there; a
    // single screen keeps the program's own.
    void Stop();

private:
    void Changed();
    void Send(std::string_view bytes);

    int fd_;
    bool running_ = false;
    bool dirty_ = false;
    bool broken_ = false;  // the terminal took no more output
    TerminalScreens screens_ = TerminalScreens::kAlternate;
    std::uint64_t lastFlushMicros_ = 0;
    RealClock realTime_;
    TerminalRenderer renderer_;
};

}  // namespace km7
