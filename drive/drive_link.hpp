// The drive link of one run: the position it talks to and what the device there has shown of
// itself. Made fresh for each run and passed to every command that goes to the drive.
#pragma once

#include <optional>

#include "platform/ide_channel.hpp"
#include "platform/types.hpp"
#include "ui/inquiry_layout.hpp"

namespace km7 {

struct DriveLink {
    DrivePosition _position = kLegacyPositions[0];
    // The one channel of --channel, whose master and then slave a search tries; none: the
    // legacy channels' four positions.
    std::optional<IdeChannel> _channel;
    // 0 while the device at _position has not shown that it is the drive (a forced position
    // that gave no INQUIRY answer): no vendor command may go to it, since to an ATA disk the
    // drive's flash-mode commands are the disk maker's own opcodes. 1 otherwise.
    BYTE _fgIsDrive = 1;
    // The guard word the upgrade packet carries, from the run's request.
    WORD _wGuard = 0;
    // The request's image type, 1 HEX and 0 binary, for the command a hint tells the owner to
    // type again.
    BYTE _fgHexRequest = 1;
    // 1 once the command has sent its first port cycle: from then on every way out sends the
    // leave-flash-mode command. A run that ends before it never touched the drive.
    BYTE _fgDriveTouched = 0;
    BYTE _power = 0;  // set when the reset or the INQUIRY found the drive busy through a wait
    // The status the INQUIRY's waits read last: after an INQUIRY without an answer it tells
    // what the device at the position shows, with no cycle of its own.
    BYTE _bInquiryStatus = 0;
    BYTE _inquiry[kInquiryLength] = {};
    // Identity of the drive on the line; changed only by a successful INQUIRY. Until then the
    // cells show these.
    BYTE preivendor[12] = "KARVOLIN   ";
    BYTE preimodel[17] = KM7_DRIVE_PRODUCT;
    BYTE preirevision[5] = "1st ";
    BYTE preidate[11] = "          ";
};

}  // namespace km7
