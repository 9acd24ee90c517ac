/*
 * Takes a command line from parsing to process exit. RunRequest turns a refused line away before
 * it touches the screen, then draws the frame, ends early for the usage text, or builds the
 * RunState and hands it to one command. After the command it resets the drive through the run's
 * link, shows the closing message and exits with 0.
 */
#include <cstdio>

#include "commands/read_cmd.hpp"
#include "commands/run_state.hpp"
#include "commands/verify_cmd.hpp"
#include "commands/write_cmd.hpp"
#include "drive/flash_leave.hpp"
#include "platform/after_screen.hpp"
#include "platform/console.hpp"
#include "platform/exit.hpp"
#include "program/program.hpp"
#include "ui/command_line.hpp"
#include "ui/screen.hpp"

namespace km7 {

void EndIfRefused(const CommandRequest& request) {
    if (request.eKind == REQ_REFUSED) {
        std::fprintf(stderr, "km7: %s. Nothing was done.\n", request.refusal.c_str());
        ProgramExit(kRefusedLineStatus);
    }
}

void RunRequest(const CommandRequest& request) {
    EndIfRefused(request);
    clrscr();
    ShowBox();
    ShowWait();

    if (request.eKind == REQ_USAGE) {
        ShowUsage();
        gotoxy(1, 13);
        setcursortype(CursorShape::kNormal);
        ProgramExit(1);
    }

    ShowForcedPosition(request);
    // Said after the screen: a position that was not a plain 1 to 4 still runs as it was read.
    if (!request.positionHint.empty()) {
        SayAfterScreen("%s", request.positionHint.c_str());
    }
    printxy1(26, 8, request.fileName.c_str());
    // Built only after the usage text has had its exit, so a usage run sets up no drive link.
    RunState run(request);

    if (request.eKind == REQ_READ) {
        ReadCmd(run);
    } else if (request.eKind == REQ_VERIFY) {
        VerifyCmd(run);
    } else {
        // Any kind not handled above ends up here, so a new request kind needs its own branch or
        // it will write.
        WriteCmd(run);
    }

    fgResetIDE(run.link);
    ShowBootMsg();
    gotoxy(1, 24);
    setcursortype(CursorShape::kNormal);
    ProgramExit(0);
}

int main(int iArgc, char** ppcArgv) { RunRequest(ParseCommandLine(iArgc, ppcArgv)); }

}  // namespace km7
