// What discovery found that its screen has no room for, said after the screen with what to do
// next: a drive left in flash mode that the search passed by, a drive of another model, and a
// drive that did not take the upgrade packet.
#pragma once

#include "platform/types.hpp"

namespace km7 {

// The device at the position (its name and its number 1-4) gave no INQUIRY answer and read
// the flash-mode status: the drive, left in flash mode, which the forced position takes over;
// the command to type again names the request's image type fgHexRequest.
void SayFoundInFlashMode(const char* pcPosition, BYTE bMode, BYTE fgHexRequest);
// The drive at the position reported pbProduct (16 characters), which is not accepted.
void SayOtherModel(const char* pcPosition, const BYTE* pbProduct);
// The products accepted, once after every drive of another model has been named.
void SayAcceptedModels();
// The flash-mode entry command after the upgrade packet, which carried wGuard, never brought
// the ready status.
void SayUpgradeRefused(const char* pcPosition, WORD wGuard);

}  // namespace km7
