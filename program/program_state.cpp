#include "drive/atapi.hpp"
#include "driver/globals.hpp"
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
}

}  // namespace km7
