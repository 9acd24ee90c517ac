/*
 * Start hooks into the console and the delays; from then on Changed and Flush send frames while
 * `dirty_` is set, until Stop unhooks them.
 */
#include "platform/terminal_mirror.hpp"

#include "platform/console.hpp"
#include "platform/fd_write.hpp"
#include "platform/terminal_restore.hpp"

namespace km7 {
namespace {

constexpr std::uint64_t kFlushIntervalMicros = 30000;

}  // namespace

void TerminalMirror::Send(std::string_view bytes) {
    if (!broken_ && !WriteAll(fd_, bytes.data(), bytes.size())) {
        // After one failed write nothing more is sent, but the program runs on.
        broken_ = true;
    }
}

void TerminalMirror::Start(int rows, TerminalScreens screens) {
    renderer_ = TerminalRenderer(rows);
    screens_ = screens;
    // Armed before the enter sequence, so a fatal signal between the two still restores the
    // screen.
    RememberScreenRestore(fd_, TerminalRenderer::LeaveSequence(screens));
    Send(TerminalRenderer::EnterSequence(screens));
    running_ = true;
    dirty_ = true;
    Flush();
    SetConsoleObserver([this] { Changed(); });
    SetDelayHook([this] { Flush(); });
}

void TerminalMirror::Changed() {
    dirty_ = true;
    if (realTime_.NowMicros() - lastFlushMicros_ >= kFlushIntervalMicros) {
        Flush();
    }
}

void TerminalMirror::Flush() {
    if (!running_ || !dirty_) {
        return;
    }
    dirty_ = false;
    lastFlushMicros_ = realTime_.NowMicros();
    Send(renderer_.Frame(Screen()));
}

void TerminalMirror::Stop() {
    if (!running_) {
        return;
    }
    // Must precede clearing `running_`, or Flush would return without sending the last changes.
    Flush();
    SetConsoleObserver(nullptr);
    SetDelayHook(nullptr);
    running_ = false;
    Send(TerminalRenderer::LeaveSequence(screens_));
    ForgetScreenRestore();
    Send(TerminalRenderer::AfterLeaving(Screen(), screens_));
}

}  // namespace km7
