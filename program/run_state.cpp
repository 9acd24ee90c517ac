/*
 * Fills the run's drive link from the request and registers the run for tidying at exit, where the
 * drive is reset only if it was touched.
 */
#include "program/run_state.hpp"

#include "drive/flash_leave.hpp"

namespace km7 {

RunState::RunState(const CommandRequest& request) {
    link._channel = request.channel;
    // A forced position wins over the channel alone, which implies the master.
    if (const std::optional<DrivePosition> forced = ForcedPosition(request)) {
        link._position = *forced;
    } else if (request.channel) {
        link._position = {*request.channel, kSelectMaster};
    }
    RegisterRunTidy(this);
}

// Unregistered here, so that a later exit does not reach a destroyed run.
RunState::~RunState() { RegisterRunTidy(nullptr); }

void RunState::TidyAtExit() {
    if (link._fgDriveTouched) {
        fgResetIDE(link);
    }
}

}  // namespace km7
