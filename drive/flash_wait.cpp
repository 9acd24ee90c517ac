#include <cstdint>

#include "drive/discovery.hpp"
#include "drive/taskfile.hpp"
#include "platform/clock.hpp"
#include "platform/keyboard.hpp"
#include "platform/ports.hpp"

namespace km7 {

BYTE fgWaitFlash(const DrivePosition& position, BYTE bStatus) {
    // Bounded by time, not by polls: a drive that never comes ready must not hang the update.
    const std::uint64_t dStart = NowMicros();
    const std::uint64_t dLimit = std::uint64_t{kFlashWaitLimitMs} * 1000;
    for (;;) {
        if (inportb(position.channel.Reg(REG_STATUS)) == bStatus) {
            return 1;
        }
        if (NowMicros() - dStart >= dLimit) {
            return 0;
        }
        // A key pressed while the drive works is read away: no key ends or disturbs the wait.
        if (kbhit()) {
            getch();
        }
        outportb(position.channel.Reg(REG_DRIVE_HEAD), position._bMSSel);
    }
}

}  // namespace km7
