#include "drive/atapi.hpp"

#include <cstring>

#include "drive/taskfile.hpp"
#include "platform/clock.hpp"
#include "platform/ports.hpp"

namespace km7 {

namespace {

constexpr int kPacketLength = 12;
constexpr int kPacketWords = kPacketLength / 2;
constexpr int kInquiryWords = kInquiryLength / 2;

// Every wait gives up, or stops waiting, when its count of polls reaches this.
constexpr int kPollLimit = 100;
constexpr WORD kPollDelayMs = 5;
constexpr WORD kStopSettleMs = 200;  // the stop may spin the disc down: up to 20 s
constexpr WORD kReadySettleMs = 20;
constexpr WORD kInquiryDataDelayMs = 20;

// The byte count the INQUIRY announces is 3072, not the 12 of the other commands.
constexpr BYTE kInquiryCountLow = 0x00;
constexpr BYTE kInquiryCountHigh = 0x0C;

constexpr BYTE kStopUnitPacket[kPacketLength] = {0x1B};
constexpr BYTE kTestUnitReadyPacket[kPacketLength] = {};
constexpr BYTE kInquiryPacket[kPacketLength] = {0x12, 0x00, 0x00, 0x00, kInquiryLength};
constexpr BYTE kUpgradeOpcode = 0xF4;
constexpr int kGuardLowByte = 10;
constexpr int kGuardHighByte = 11;

BYTE fgIdle(BYTE bStatus) { return (bStatus & (STS_BSY | STS_DRQ)) == 0x00; }

// The drive asks for the packet, or offers data.
BYTE fgRequest(BYTE bStatus) { return (bStatus & (STS_BSY | STS_DRQ)) == STS_DRQ; }

// The idle wait (alternate status, fgIdle) and the request wait (status, fgRequest) of the
// packet commands. 0 the drive is ready; -1 it was not within 100 delays.
int iPacketWait(WORD wStatusPort, BYTE (*fgReady)(BYTE)) {
    for (int n = 0;; ++n) {
        if (fgReady(inportb(wStatusPort))) {
            return 0;
        }
        if (n == kPollLimit) {
            return -1;
        }
        delay(kPollDelayMs);
    }
}

// Running out is no failure: the error check then decides by the status as it stands.
void CompletionWait(const DriveLink& link, WORD wDelayMs) {
    for (int n = 0;; ++n) {
        if ((inportb(link._position.channel.Control()) & STS_BSY) == 0) {
            return;
        }
        if (n == kPollLimit) {
            return;
        }
        delay(wDelayMs);
    }
}

int iErrorCheck(const DriveLink& link) {
    return (inportb(link._position.channel.Reg(REG_STATUS)) & STS_ERR) ? -2 : 0;
}

// Six words, low byte first, as the drive takes the packet from the data register.
void SendPacket(const DriveLink& link, const BYTE* pbPacket) {
    for (int k = 0; k < kPacketWords; ++k) {
        outport(link._position.channel.Reg(REG_DATA),
                static_cast<WORD>(pbPacket[2 * k] | pbPacket[2 * k + 1] << 8));
    }
}

void WritePacketCommand(const DriveLink& link, BYTE bCountLow, BYTE bCountHigh) {
    outportb(link._position.channel.Reg(REG_FEATURES), 0x00);
    outportb(link._position.channel.Reg(REG_CYL_LOW), bCountLow);
    outportb(link._position.channel.Reg(REG_CYL_HIGH), bCountHigh);
    outportb(link._position.channel.Reg(REG_COMMAND), CMD_PACKET);
}

// Idle wait, PACKET with a byte count of 12, request wait, the packet. 0 sent, -1 time-out.
int iIssuePacket(const DriveLink& link, const BYTE* pbPacket) {
    if (iPacketWait(link._position.channel.Control(), fgIdle) < 0) {
        return -1;
    }
    WritePacketCommand(link, kPacketLength, 0x00);
    if (iPacketWait(link._position.channel.Reg(REG_STATUS), fgRequest) < 0) {
        return -1;
    }
    SendPacket(link, pbPacket);
    return 0;
}

// The INQUIRY waits count every poll before they test it, and delay before they test the
// value, so even a drive that is ready at once costs one delay. 1 done, 0 the count ran out.
BYTE fgInquiryWait(DriveLink& link, WORD wStatusPort, WORD wDelayMs, BYTE (*fgReady)(BYTE),
                   int& n) {
    for (;;) {
        const BYTE bStatus = inportb(wStatusPort);
        link._bInquiryStatus = bStatus;
        ++n;
        if (n == kPollLimit) {
            return 0;
        }
        delay(wDelayMs);
        if (fgReady(bStatus)) {
            return 1;
        }
    }
}

void ReadInquiryData(DriveLink& link) {
    for (int k = 0; k < kInquiryWords; ++k) {
        const WORD wData = inport(link._position.channel.Reg(REG_DATA));
        link._inquiry[2 * k] = static_cast<BYTE>(wData & 0xFF);
        link._inquiry[2 * k + 1] = static_cast<BYTE>(wData >> 8);
    }
}

// Only the field bytes: each string keeps the rest of its buffer and its terminator.
void CopyIdentity(DriveLink& link) {
    std::memcpy(link.preivendor, link._inquiry + kVendorOffset, kVendorLength);
    std::memcpy(link.preimodel, link._inquiry + kProductOffset, kProductLength);
    std::memcpy(link.preirevision, link._inquiry + kRevisionOffset, kRevisionLength);
    std::memcpy(link.preidate, link._inquiry + kDateOffset, kDateLength);
}

}  // namespace

void AtapiSoftRst(DriveLink& link) {
    outportb(link._position.channel.Reg(REG_DRIVE_HEAD), link._position._bMSSel);
    outportb(link._position.channel.Reg(REG_COMMAND), CMD_DEVICE_RESET);
    for (int n = 0;; ++n) {
        if ((inportb(link._position.channel.Control()) & STS_BSY) == 0) {
            return;
        }
        if (n == kPollLimit) {
            link._power = 1;
            return;
        }
        delay(kPollDelayMs);
    }
}

int iStopUnit(DriveLink& link) {
    if (iIssuePacket(link, kStopUnitPacket) < 0) {
        return -1;
    }
    CompletionWait(link, kStopSettleMs);
    return iErrorCheck(link);
}

int iTestUnitReady(DriveLink& link) {
    if (iIssuePacket(link, kTestUnitReadyPacket) < 0) {
        return -1;
    }
    CompletionWait(link, kReadySettleMs);
    return iErrorCheck(link);
}

// The drive's answer to the upgrade packet is not read: the entry command decides.
int ATAPIIDEUpgInit(DriveLink& link) {
    BYTE pbPacket[kPacketLength] = {kUpgradeOpcode};
    const WORD wGuard = link._wGuard;
    pbPacket[kGuardLowByte] = static_cast<BYTE>(wGuard & 0xFF);
    pbPacket[kGuardHighByte] = static_cast<BYTE>(wGuard >> 8);
    if (iIssuePacket(link, pbPacket) < 0) {
        return -1;
    }
    return 1;
}

int iInquiry(DriveLink& link) {
    int n = 0;
    if (!fgInquiryWait(link, link._position.channel.Control(), kPollDelayMs, fgIdle, n)) {
        link._power = 1;
        return -1;
    }
    WritePacketCommand(link, kInquiryCountLow, kInquiryCountHigh);
    n = 0;
    if (!fgInquiryWait(link, link._position.channel.Control(), kPollDelayMs, fgRequest, n)) {
        link._power = 1;
        return -1;
    }
    SendPacket(link, kInquiryPacket);
    // The data wait goes on counting from the request wait; running out is no failure.
    fgInquiryWait(link, link._position.channel.Reg(REG_STATUS), kInquiryDataDelayMs, fgRequest, n);
    ReadInquiryData(link);
    if (iErrorCheck(link) < 0) {
        return -2;
    }
    CopyIdentity(link);
    return 0;
}

}  // namespace km7
