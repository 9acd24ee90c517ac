/*
 * Resets the console and the heap's failure setting between in-process runs.
 */
#include "platform/console.hpp"
#include "platform/heap.hpp"
#include "program/program.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

void ResetProgramState() {
    ResetConsole();
    HeapClearFailure();
}

}  // namespace km7
