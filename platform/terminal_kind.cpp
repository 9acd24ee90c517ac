/*
 * Judges a terminal by its TERM name and by the window size the kernel reports, keeping no state
 * between calls.
 */
#include "platform/terminal_kind.hpp"

#include <sys/ioctl.h>

#include <string_view>

namespace km7 {
namespace {

// Families whose every member takes 16 colours, cursor addressing and the alternate screen.
constexpr std::string_view kFamilies[] = {
    "xterm",   "screen",    "tmux",  "rxvt",   "urxvt", "linux",   "konsole",
    "gnome",   "alacritty", "kitty", "foot",   "st-",   "putty",   "vte",
    "wezterm", "iterm",     "eterm", "cygwin", "ansi",  "contour", "ms-terminal",
};
// Names that are whole names, not families.
constexpr std::string_view kNames[] = {"st"};

}  // namespace

bool TermTakesTheScreen(const char* term) {
    if (term == nullptr) {
        return false;
    }
    const std::string_view name(term);
    for (std::string_view family : kFamilies) {
        // A prefix is enough: "xterm-256color" passes as "xterm". "st-" keeps its hyphen so that
        // other names beginning with "st" do not pass; plain "st" is matched whole below.
        if (name.starts_with(family)) {
            return true;
        }
    }
    for (std::string_view whole : kNames) {
        if (name == whole) {
            return true;
        }
    }
    return false;
}

bool TermHasAlternateScreen(const char* term) {
    // Null counts as having one, so this answer means something only after TermTakesTheScreen has
    // accepted the name.
    return term == nullptr || !std::string_view(term).starts_with("linux");
}

std::optional<TerminalSize> SizeOfTerminal(int fd) {
    winsize size{};
    // A zero width or height counts as no size told.
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return std::nullopt;
    }
    return TerminalSize{size.ws_col, size.ws_row};
}

}  // namespace km7
