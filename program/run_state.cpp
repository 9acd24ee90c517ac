#include "program/run_state.hpp"

#include "drive/flash_leave.hpp"

namespace km7 {

RunState::RunState(const CommandRequest& request) {
    if (const DrivePosition* pPosition = pForcedPosition(request.bMode)) {
        link._position = *pPosition;
    }
    RegisterRunTidy(this);
}

RunState::~RunState() { RegisterRunTidy(nullptr); }

void RunState::TidyAtExit() {
    if (link._fgDriveTouched) {
        fgResetIDE(link);
    }
}

}  // namespace km7
