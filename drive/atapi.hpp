// ATAPI device reset and the packet commands STOP UNIT, TEST UNIT READY, INQUIRY and the
// vendor upgrade packet, each with its polling loops of fixed counts and delays.
#pragma once

#include "driver/inquiry_layout.hpp"
#include "platform/types.hpp"

namespace km7 {

extern BYTE _power;  // set when the reset or the INQUIRY found the drive busy through a wait
// The status the INQUIRY's waits read last: after an INQUIRY without an answer it tells what
// the device at the position shows, with no cycle of its own.
extern BYTE _bInquiryStatus;
extern BYTE _inquiry[kInquiryLength];
// Identity of the drive on the line; changed only by a successful INQUIRY.
extern BYTE preivendor[12];
extern BYTE preimodel[17];
extern BYTE preirevision[5];
extern BYTE preidate[11];

void AtapiSoftRst();
// 0 done; -1 time-out before the packet went out; -2 the drive ended the command with ERR.
int iStopUnit();
// 1 packet sent; -1 time-out before the packet went out.
int ATAPIIDEUpgInit();
int iTestUnitReady();
int iInquiry();

// Every global of this folder back to its start value.
void ResetDriveState();

}  // namespace km7
