#include "platform/front_end.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console.hpp"
#include "platform/exit.hpp"
#include "platform/screen_dump.hpp"
#include "platform/screen_text.hpp"
#include "platform/terminal_keyboard.hpp"
#include "platform/terminal_kind.hpp"
#include "platform/terminal_mirror.hpp"
#include "platform/terminal_restore.hpp"
#include "platform/tool_name.hpp"

namespace km7 {
namespace {

// A terminal that can show the screen as it changes; a small one is told why it cannot.
bool MirrorFits() {
    if (!isatty(STDOUT_FILENO) || !TermTakesTheScreen(std::getenv("TERM"))) {
        return false;
    }
    const std::optional<TerminalSize> size = SizeOfTerminal(STDOUT_FILENO);
    if (size && (size->columns < kScreenColumns || size->rows < kScreenRows)) {
        std::fprintf(stderr,
                     "%s: the terminal has %dx%d cells, fewer than the screen's %dx%d: the "
                     "screen is shown once, as plain text, at the end.\n",
                     ToolName(), size->columns, size->rows, kScreenColumns, kScreenRows);
        return false;
    }
    return true;
}

}  // namespace

void StartConsoleFrontEnd(const FrontEndOptions& options) {
    static TerminalMirror mirror(STDOUT_FILENO);
    static TerminalKeyboard keyboard(STDIN_FILENO);
    static bool started = false;
    if (started) {
        return;  // one screen, one keyboard, one set of exit actions
    }
    started = true;

    if (MirrorFits()) {
        mirror.Start();
        AddExitAction([](int) { mirror.Stop(); });
    } else {
        AddExitAction([](int) { std::fputs(FormatScreenText(Screen()).c_str(), stdout); });
    }
    if (isatty(STDIN_FILENO) && keyboard.EnterRawMode()) {
        InstallKeySource(&keyboard);
    }
    AddExitAction([](int) { RestoreTerminal(); });
    if (!options.screenDumpPath.empty()) {
        AddExitAction([path = options.screenDumpPath](int) {
            if (!WriteScreenDump(path, Screen())) {
                std::fprintf(stderr, "%s: cannot write the screen dump %s\n", ToolName(),
                             path.c_str());
            }
        });
    }
}

}  // namespace km7
