// Drive discovery, the model check and the entry into flash mode; the flash-mode status wait.
#pragma once

#include "drive/drive_link.hpp"
#include "platform/types.hpp"
#include "ui/command_line.hpp"

namespace km7 {

extern const BYTE zelmodel[17];  // "TRX-7310K       "
extern const BYTE zelecg[17];    // "7310K           "

// The products of the drives discovery accepts, letter case aside: the one the program is made
// for, zelecg and zelmodel.
inline constexpr int kAcceptedModels = 3;
extern const BYTE* const _ppbAcceptedModels[kAcceptedModels];

// The drive at the position the request forces, else searched for (on the request's channel
// alone when it names one), and put into flash mode. 1 the drive is in flash mode; -1 it
// still reads 0x70 after the leave command; -2 the last scanned position answered with a
// model not accepted, a forced position holds no drive (no INQUIRY answer, no flash-mode
// status, no packet signature after its reset), or flash mode never came.
int iInitIDE(DriveLink& link, const CommandRequest& request);
// The flash-mode entry command (0x2A to sector number, 0x80 to command) and the wait for the
// ready status; after a valid upgrade packet, or again to a drive already in flash mode.
BYTE fgFlashEntryCmd(const DriveLink& link);

// A drive that never becomes ready must not hang the update for ever.
inline constexpr unsigned kFlashWaitLimitMs = 3000;

// 1 once the status register equals bStatus; 0 when it has not within kFlashWaitLimitMs.
BYTE fgWaitFlash(const DrivePosition& position, BYTE bStatus);

}  // namespace km7
