#include "commands/journal.hpp"
#include "drive/atapi.hpp"
#include "driver/err_msg.hpp"
#include "driver/globals.hpp"
#include "flash/chip_record.hpp"
#include "image/identity.hpp"
#include "platform/console.hpp"
#include "platform/heap.hpp"
#include "program/program.hpp"

namespace km7 {

void ResetProgramState() {
    ResetConsole();
    ResetDriverState();
    ResetDriveState();
    ResetImageState();
    HeapClearFailure();
    ClearChipRecord();
    ResetJournal();
    SetErrorExitHook(nullptr);
}

}  // namespace km7
