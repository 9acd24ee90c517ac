// One run's state, made fresh for each run and passed down to the command it runs, grouped
// by subsystem.
#pragma once

#include "commands/journal.hpp"
#include "commands/progress.hpp"
#include "drive/drive_link.hpp"
#include "flash/chip_record.hpp"
#include "image/image_state.hpp"
#include "ui/command_line.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

class RunState final : public RunTidy {
public:
    // The drive link at the request's forced position and its number, or ready for the scan;
    // registered with the error exit until the run is gone.
    explicit RunState(const CommandRequest& request);
    ~RunState();
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // The image file closed, the banks of the window and of the checked image released, and
    // the leave command once the drive was touched.
    void TidyAtExit() override;
    void LeaveTheDriveAlone() override;
    // Through sayAfterFailure, when the command set it.
    void SayAfterFailure() override;

    // What the command line asked for.
    const CommandRequest request;
    DriveLink link;
    ImageState image;
    Progress progress;
    // What the run sent to the chip, told after a failure.
    ChipRecord chipRecord;
    // The journal of this run; its end line is written at exit.
    Journal journal;
    // Set by the command that tells the chip's state after a failure; null: nothing said.
    void (*sayAfterFailure)(const RunState& run) = nullptr;
};

}  // namespace km7
