#include "platform/console.hpp"
#include "platform/heap.hpp"
#include "program/program.hpp"
#include "ui/err_msg.hpp"
#include "ui/globals.hpp"

namespace km7 {

void ResetProgramState() {
    ResetConsole();
    ResetUiState();
    HeapClearFailure();
}

}  // namespace km7
