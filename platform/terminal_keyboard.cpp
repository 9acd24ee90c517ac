#include "platform/terminal_keyboard.hpp"

#include <termios.h>
#include <unistd.h>

#include "platform/terminal_restore.hpp"

namespace km7 {

bool TerminalKeyboard::EnterRawMode() {
    termios modes{};
    if (tcgetattr(fd_, &modes) != 0) {
        return false;
    }
    RememberTerminalModes(fd_, modes);
    // Input only: output keeps its processing, so the final screen prints as usual. The
    // descriptor stays blocking (it may be shared with standard output); VMIN and VTIME 0 make
    // each read return at once instead.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    return tcsetattr(fd_, TCSANOW, &modes) == 0;
}

bool TerminalKeyboard::KeyWaiting() {
    if (pending_.empty()) {
        char bytes[64];
        ssize_t n = read(fd_, bytes, sizeof bytes);
        if (n > 0) {
            pending_.append(bytes, static_cast<std::size_t>(n));
        }
    }
    return !pending_.empty();
}

int TerminalKeyboard::ReadKey() {
    if (!KeyWaiting()) {
        return 0;
    }
    auto key = static_cast<unsigned char>(pending_.front());
    pending_.erase(0, 1);
    return key;
}

}  // namespace km7
