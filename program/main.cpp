#include "commands/read_cmd.hpp"
#include "commands/write_cmd.hpp"
#include "driver/command_line.hpp"
#include "driver/globals.hpp"
#include "driver/reset_ide.hpp"
#include "driver/screen.hpp"
#include "platform/console.hpp"
#include "platform/exit.hpp"
#include "program/program.hpp"

namespace km7 {

int main(int iArgc, char** ppcArgv) {
    clrscr();
    ShowBox();
    ShowWait();

    if (!fgChkUsage(iArgc, ppcArgv)) {
        ShowUsage();
        gotoxy(1, 13);
        setcursortype(CursorShape::kNormal);
        ProgramExit(1);
    }

    InitVar();
    printxy1(26, 8, _ppcFName[0]);

    if (_fgReadCmd) {
        ReadCmd();
    } else {
        WriteCmd();
    }

    fgResetIDE();
    ShowBootMsg();
    gotoxy(1, 24);
    setcursortype(CursorShape::kNormal);
    ProgramExit(0);
}

}  // namespace km7
