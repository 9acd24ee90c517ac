// What discovery found that its screen has no room for, said after the screen with what to do
// next: a drive left in flash mode that the search passed by, a drive of another model, and a
// drive that did not take the upgrade packet.
#pragma once

#include "platform/types.hpp"
#include "ui/command_line.hpp"

namespace km7 {

// The device at the position (its name and its number 1-4) gave no INQUIRY answer and read
// the flash-mode status: the drive, left in flash mode, which the request's command with the
// position forced takes over.
void SayFoundInFlashMode(const CommandRequest& request, const char* pcPosition, BYTE bMode);
// The drive at the position reported pbProduct (16 characters), which is not accepted.
void SayOtherModel(const char* pcPosition, const BYTE* pbProduct);
// The products accepted, once after every drive of another model has been named.
void SayAcceptedModels();
// The flash-mode entry command after the upgrade packet, which carried wGuard, never brought
// the ready status.
void SayUpgradeRefused(const char* pcPosition, WORD wGuard);

}  // namespace km7
