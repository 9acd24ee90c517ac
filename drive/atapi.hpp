// ATAPI device reset and the packet commands STOP UNIT, TEST UNIT READY, INQUIRY and the
// vendor upgrade packet, each with its polling loops of fixed counts and delays.
#pragma once

#include "drive/drive_link.hpp"
#include "platform/types.hpp"

namespace km7 {

void AtapiSoftRst(DriveLink& link);
// 0 done; -1 time-out before the packet went out; -2 the drive ended the command with ERR.
int iStopUnit(DriveLink& link);
// 1 packet sent; -1 time-out before the packet went out.
int ATAPIIDEUpgInit(DriveLink& link);
int iTestUnitReady(DriveLink& link);
int iInquiry(DriveLink& link);

}  // namespace km7
