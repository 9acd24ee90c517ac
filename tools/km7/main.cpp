// km7: the program on the PC's real IDE ports (x86 Linux, root). Never run it on a machine
// whose IDE channels hold anything but the drive to update.
//
// Errors: the program tells its own on the screen and in its exit status; the entry's refusals
// (no guard word, no port access, a channel a kernel driver holds, no port table) are said on
// standard error as well.
#include <cstdlib>

#include "drive/guard_word.hpp"
#include "platform/x86_port_bus.hpp"
#include "tools/km7/real_entry.hpp"

int main(int argc, char** argv) {
    km7::realtool::RunOnRealPorts(argc, argv, std::getenv(km7::kGuardSetting),
                                  km7::NativePortInstructions());
}
