#include "driver/reset_ide.hpp"

#include "driver/globals.hpp"
#include "platform/ports.hpp"

namespace km7 {

BYTE fgResetIDE() {
    // Sector count, features, command: the drive's way out of flash mode. No drive select,
    // no wait and no check: it is sent on every way out, also to a drive that never entered,
    // but never to a device that has not shown it is the drive.
    if (!_fgIsDrive) {
        return 1;
    }
    outportb(_position.channel.Reg(2), 0x88);
    outportb(_position.channel.Reg(1), 0x03);
    outportb(_position.channel.Reg(7), 0x81);
    inportb(_position.channel.Reg(7));
    return 1;
}

}  // namespace km7
