#include "ui/err_msg.hpp"

#include "platform/console.hpp"
#include "platform/exit.hpp"
#include "platform/x86_port_bus.hpp"
#include "ui/screen.hpp"

namespace km7 {

// A run refused the ports ends as the error exit for "check the IDE port" would.
static_assert(ErrorStatus(ERR_IDE_CHECK) == kNoPortAccessStatus && kNoPortAccessStatus == 254);

namespace {

RunTidy* pRunToTidy = nullptr;

}  // namespace

void RegisterRunTidy(RunTidy* pRun) { pRunToTidy = pRun; }

RunTidy* pRegisteredRunTidy() { return pRunToTidy; }

const char* const _ppcErrMsg[kErrMsgCount] = {
    "fail to initial IDE port, please reboot PC!",
    "fail to initial IDE port, check the IDE port!",
    "fail to open output file!",
    "fail to open input file!",
    "fail to write output file!",
    "fail to read input file!",
    "input file format mismatched!",
    "fail to read flash!",
    "fail to write flash!",
    "fail to erase flash!",
    "verify flash failed!",
    "fail to allocate memory!",
    "fail to identify the flash type!",
    "flash size is smaller then the selected address!",
    "unsuitable model",
    "unsuitable F/W model",
};

void ErrMsg(int iErrCode) {
    // The error line covers the warning line of the message box, 67 characters.
    printxy3(7, 22, "   >>> ERROR :                                                     ");
    gotoxy(22, 22);
    cprintf("%s", _ppcErrMsg[iErrCode]);
    ShowNG();

    if (pRunToTidy != nullptr) {
        pRunToTidy->TidyAtExit();
    }

    gotoxy(1, 23);
    setcursortype(CursorShape::kNormal);
    if (pRunToTidy != nullptr) {
        pRunToTidy->SayAfterFailure();
    }
    ProgramExit(ErrorStatus(iErrCode));
}

}  // namespace km7
