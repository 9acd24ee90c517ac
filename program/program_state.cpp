#include "commands/journal.hpp"
#include "flash/chip_record.hpp"
#include "image/identity.hpp"
#include "platform/console.hpp"
#include "platform/heap.hpp"
#include "program/program.hpp"
#include "ui/err_msg.hpp"
#include "ui/globals.hpp"

namespace km7 {

void ResetProgramState() {
    ResetConsole();
    ResetUiState();
    ResetImageState();
    HeapClearFailure();
    ClearChipRecord();
    ResetJournal();
    SetErrorExitHook(nullptr);
}

}  // namespace km7
