#include "platform/front_end.hpp"

#include <unistd.h>

#include <cstdio>

#include "platform/console.hpp"
#include "platform/exit.hpp"
#include "platform/screen_dump.hpp"
#include "platform/screen_text.hpp"
#include "platform/terminal_keyboard.hpp"
#include "platform/terminal_mirror.hpp"
#include "platform/terminal_restore.hpp"

namespace km7 {

void StartConsoleFrontEnd(const FrontEndOptions& options) {
    static TerminalMirror mirror(STDOUT_FILENO);
    static TerminalKeyboard keyboard(STDIN_FILENO);
    static bool started = false;
    if (started) {
        return;  // one screen, one keyboard, one set of exit actions
    }
    started = true;

    if (isatty(STDOUT_FILENO)) {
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
                std::fprintf(stderr, "km7: cannot write the screen dump %s\n", path.c_str());
            }
        });
    }
}

}  // namespace km7
