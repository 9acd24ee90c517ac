#include "driver/globals.hpp"
#include "image/identity.hpp"
#include "platform/console.hpp"
#include "platform/heap.hpp"
#include "program/program.hpp"

namespace km7 {

void ResetProgramState() {
    ResetConsole();
    ResetDriverState();
    ResetImageState();
    HeapClearFailure();
}

}  // namespace km7
