#include "platform/front_end.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/console.hpp"
#include "platform/exit.hpp"
#include "platform/progress_lines.hpp"
#include "platform/screen_dump.hpp"
#include "platform/screen_text.hpp"
#include "platform/terminal_keyboard.hpp"
#include "platform/terminal_kind.hpp"
#include "platform/terminal_mirror.hpp"
#include "platform/terminal_restore.hpp"
#include "platform/tool_name.hpp"

namespace km7 {
namespace {

// The layout writes rows 1 to 23 and leaves the cursor on row 24 at most; only retry lines
// running down the screen could reach row 25. A terminal of 24 rows is enough.
constexpr int kRowsNeeded = 24;

struct Display {
    bool mirrored = false;   // the terminal follows the screen as it changes
    int rows = kScreenRows;  // the screen's rows the terminal shows
    TerminalScreens screens = TerminalScreens::kAlternate;
    bool progressLines = false;  // steps of the run as plain lines on standard error
};

// A terminal that can show the screen mirrors it. Any other terminal gets progress lines, as
// it would otherwise stay blank for the whole run, and a small one is told why. Output to a
// file or a pipe gets the final screen alone.
Display ChooseDisplay() {
    if (!isatty(STDOUT_FILENO)) {
        return {};
    }
    const Display plain{.progressLines = true};
    if (!TermTakesTheScreen(std::getenv("TERM"))) {
        return plain;
    }
    const std::optional<TerminalSize> size = SizeOfTerminal(STDOUT_FILENO);
    const TerminalScreens screens = TermHasAlternateScreen(std::getenv("TERM"))
                                        ? TerminalScreens::kAlternate
                                        : TerminalScreens::kSingle;
    if (!size) {
        return {.mirrored = true, .screens = screens};
    }
    if (size->columns < kScreenColumns || size->rows < kRowsNeeded) {
        std::fprintf(stderr,
                     "%s: the terminal has %dx%d cells, fewer than the %dx%d the screen needs: "
                     "progress is shown as lines, the screen once, as plain text, at the end.\n",
                     ToolName(), size->columns, size->rows, kScreenColumns, kRowsNeeded);
        return plain;
    }
    return {.mirrored = true, .rows = std::min(size->rows, kScreenRows), .screens = screens};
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

    const Display display = ChooseDisplay();
    if (display.mirrored) {
        mirror.Start(display.rows, display.screens);
        AddExitAction([](int) { mirror.Stop(); });
    } else {
        if (display.progressLines) {
            SendProgressLinesTo(STDERR_FILENO);
            AddExitAction([](int status) {
                ProgressLine("ended with status %d, the screen follows", status);
                SendProgressLinesTo(-1);
            });
        }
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
