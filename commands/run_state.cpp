#include "commands/run_state.hpp"

#include "drive/flash_leave.hpp"
#include "image/image_state.hpp"

namespace km7 {

RunState::RunState(const CommandRequest& request) : request(request) {
    image._fgHexFile = request.fgHexFile;
    link._channel = request.channel;
    link._wGuard = request.wGuard;
    if (const std::optional<DrivePosition> forced = ForcedPosition(request)) {
        link._position = *forced;
        link._force = 1;
        link._bMode = request.bMode;
    } else if (request.channel) {
        link._position = {*request.channel, kSelectMaster};
    }
    RegisterRunTidy(this);
}

RunState::~RunState() { RegisterRunTidy(nullptr); }

void RunState::TidyAtExit() {
    TidyImage(image);
    // Sent also when the drive never entered flash mode: the command is harmless there. A run
    // refused before its first port cycle never touched the drive and sends nothing.
    if (link._fgDriveTouched) {
        fgResetIDE(link);
    }
}

void RunState::LeaveTheDriveAlone() { link._fgDriveTouched = 0; }

void RunState::SayAfterFailure() {
    if (sayAfterFailure != nullptr) {
        sayAfterFailure(*this);
    }
}

}  // namespace km7
