#include "drive/flash_leave.hpp"

#include "drive/taskfile.hpp"
#include "platform/ports.hpp"

namespace km7 {

namespace {

// The drive reads these two beside the command as the leave request's key.
constexpr BYTE kLeaveKeyCount = 0x88;
constexpr BYTE kLeaveKeyFeatures = 0x03;

}  // namespace

BYTE fgResetIDE(const DriveLink& link) {
    // Sector count, features, command: the drive's way out of flash mode. No drive select,
    // no wait and no check: it is sent on every way out, also to a drive that never entered,
    // but never to a device that has not shown it is the drive.
    if (!link._fgIsDrive) {
        return 1;
    }
    const IdeChannel& channel = link._position.channel;
    outportb(channel.Reg(REG_SECTOR_COUNT), kLeaveKeyCount);
    outportb(channel.Reg(REG_FEATURES), kLeaveKeyFeatures);
    outportb(channel.Reg(REG_COMMAND), CMD_FLASH_LEAVE);
    inportb(channel.Reg(REG_STATUS));
    return 1;
}

}  // namespace km7
