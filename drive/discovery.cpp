#include "drive/discovery.hpp"

#include <cctype>
#include <cstring>
#include <span>

#include "drive/atapi.hpp"
#include "drive/discovery_hints.hpp"
#include "drive/flash_leave.hpp"
#include "drive/taskfile.hpp"
#include "platform/after_screen.hpp"
#include "platform/clock.hpp"
#include "platform/ports.hpp"
#include "platform/progress_lines.hpp"
#include "ui/err_msg.hpp"
#include "ui/globals.hpp"
#include "ui/screen.hpp"

namespace km7 {

const BYTE zelmodel[17] = "TRX-7310K       ";
const BYTE zelecg[17] = "7310K           ";

namespace {

// A position of the scan and the number the command line gives it.
struct ScanPosition {
    DrivePosition position;
    BYTE bMode;
};

// Secondary channel first; the primary master, most often the boot disk, comes last.
constexpr ScanPosition kScanOrder[] = {
    {kLegacyPositions[2], 3},
    {kLegacyPositions[3], 4},
    {kLegacyPositions[1], 2},
    {kLegacyPositions[0], 1},
};
constexpr int kScanCount = sizeof kScanOrder / sizeof kScanOrder[0];

constexpr BYTE kPositionColumn = 26, kPositionRow = 9;
constexpr BYTE kVendorColumn = 26, kVendorRow = 11;
constexpr BYTE kModelColumn = 26, kModelRow = 12;
constexpr BYTE kRevisionColumn = 13, kRevisionRow = 15;
constexpr BYTE kDateColumn = 13, kDateRow = 16;

constexpr BYTE kStopRetries = 2;
constexpr WORD kStopRetryDelayMs = 20;
constexpr WORD kUpgradeSettleMs = 1000;
constexpr BYTE kFlashEntryKey = 0x2A;
// What a packet device leaves in the cylinder registers after its reset.
constexpr BYTE kPacketSignatureLow = 0x14, kPacketSignatureHigh = 0xEB;

// The product the program is made for. Discovery runs before any window of the image is loaded,
// so this is also what the image's product holds at that moment.
constexpr BYTE kDriveModel[17] = KM7_DRIVE_PRODUCT;

}  // namespace

const BYTE* const _ppbAcceptedModels[kAcceptedModels] = {kDriveModel, zelecg, zelmodel};

namespace {

const char* Text(const BYTE* pbString) { return reinterpret_cast<const char*>(pbString); }

// Letter case aside, the whole product string must match, trailing blanks included.
BYTE fgSameModel(const BYTE* pbModel, const BYTE* pbAccepted) {
    for (int i = 0; i < static_cast<int>(sizeof(DriveLink::preimodel)); ++i) {
        if (std::toupper(pbModel[i]) != std::toupper(pbAccepted[i])) {
            return 0;
        }
        if (pbModel[i] == '\0') {
            return 1;
        }
    }
    return 1;
}

BYTE fgModelAccepted(const DriveLink& link) {
    for (const BYTE* pbAccepted : _ppbAcceptedModels) {
        if (fgSameModel(link.preimodel, pbAccepted)) {
            return 1;
        }
    }
    return 0;
}

// A drive at the forced position that names a model not accepted ends the program here: it
// has said it is another device, so the leave command of the way out does not go to it.
void TryForcedPosition(DriveLink& link) {
    AtapiSoftRst(link);
    const int iResult = iInquiry(link);
    if (iResult == 0 && fgModelAccepted(link)) {
        return;
    }
    // A device that does not answer may be the drive in flash mode already, or a disk, or
    // nothing: until it shows which, no vendor command goes to it.
    link._fgIsDrive = 0;
    if (iResult == 0) {
        SayOtherModel(link._position.pcName(), link.preimodel);
        SayAcceptedModels();
        ErrMsg(ERR_MODEL);
    }
}

// After its reset a packet device carries the signature; a disk, an empty slot or a floating
// bus does not. Told on standard error, after the screen, when nothing there is the drive.
BYTE fgPacketSignature(const DriveLink& link) {
    const BYTE bLow = inportb(link._position.channel.Reg(REG_CYL_LOW));
    const BYTE bHigh = inportb(link._position.channel.Reg(REG_CYL_HIGH));
    if (bLow == kPacketSignatureLow && bHigh == kPacketSignatureHigh) {
        return 1;
    }
    SayAfterScreen(
        "no drive answered at %s (ports %03X-%03X): the device there gave no INQUIRY answer, "
        "does not read the flash-mode status 70 and carries no packet signature after its "
        "reset (%02X %02X at +4 and +5, not 14 EB), so no vendor command was sent to it. Check "
        "the position, or leave it out to let km7 search (see docs/hardware.md).",
        link._position.pcName(), link._position.channel.Reg(REG_DATA),
        link._position.channel.Reg(REG_STATUS), bLow, bHigh);
    return 0;
}

// 1 the selected position reads the flash-mode status: only the drive does.
BYTE fgShowsFlashMode(const DriveLink& link) {
    outportb(link._position.channel.Reg(REG_DRIVE_HEAD), link._position._bMSSel);
    return inportb(link._position.channel.Reg(REG_STATUS)) == STS_FLASH_READY ? 1 : 0;
}

// The drives of other models that a failed search met, said after the screen.
struct OtherModels {
    const char* ppcPosition[kScanCount];
    BYTE ppbProduct[kScanCount][sizeof(DriveLink::preimodel)];
    int iCount = 0;

    void Add(const char* pcPosition, const BYTE* pbProduct) {
        ppcPosition[iCount] = pcPosition;
        std::memcpy(ppbProduct[iCount], pbProduct, sizeof ppbProduct[iCount]);
        ++iCount;
    }
    void Say() const {
        for (int i = 0; i < iCount; ++i) {
            SayOtherModel(ppcPosition[i], ppbProduct[i]);
        }
        if (iCount > 0) {
            SayAcceptedModels();
        }
    }
};

// 0 an accepted drive was found and shown; -2 the primary master has a model not accepted.
// A position that gives no INQUIRY answer and reads the flash-mode status holds the drive
// left in flash mode: the search passes it by, and says so after the screen.
int iScanPositions(DriveLink& link) {
    OtherModels others;
    // On the channel of --channel: its master, then its slave, numbered as the command line
    // numbers them there.
    ScanPosition onChannel[2] = {};
    std::span<const ScanPosition> order = kScanOrder;
    if (link._channel) {
        onChannel[0] = {{*link._channel, kSelectMaster}, 1};
        onChannel[1] = {{*link._channel, kSelectSlave}, 2};
        order = onChannel;
    }
    const int iCount = static_cast<int>(order.size());
    for (int i = 0; i < iCount; ++i) {
        const ScanPosition& scan = order[static_cast<std::size_t>(i)];
        link._position = scan.position;
        AtapiSoftRst(link);
        const int iResult = iInquiry(link);
        if (iResult == 0 && fgModelAccepted(link)) {
            printxy1(kPositionColumn, kPositionRow, scan.position.pcName());
            _bMode = scan.bMode;
            return 0;
        }
        if (iResult == 0) {
            others.Add(scan.position.pcName(), link.preimodel);
        } else if (link._bInquiryStatus == STS_FLASH_READY) {
            SayFoundInFlashMode(scan.position.pcName(), scan.bMode, link._fgHexRequest);
        }
        // No position held an accepted drive: the scan ends at the primary master, most
        // often the boot disk (on a channel of its own, at its slave). The leave command of
        // the way out goes to it only when it is the drive left in flash mode, which no
        // INQUIRY answers.
        if (i == iCount - 1) {
            link._fgIsDrive = fgShowsFlashMode(link);
            others.Say();
            if (iResult != 0) {
                ErrMsg(ERR_MODEL);
            }
        }
    }
    return -2;
}

void ShowDriveIdentity(DriveLink& link) {
    // The drive stayed busy somewhere: its revision, written next, covers this at once.
    if (link._power) {
        printxy1(kRevisionColumn, kRevisionRow, "1st");
        link._power = 0;
    }
    printxy1(kVendorColumn, kVendorRow, Text(link.preivendor));
    printxy1(kModelColumn, kModelRow, Text(link.preimodel));
    printxy1(kRevisionColumn, kRevisionRow, Text(link.preirevision));
    printxy1(kDateColumn, kDateRow, Text(link.preidate));
}

// 1 the drive is not in flash mode (any more); 0 it stays there after the leave command.
BYTE fgLeftFlashMode(DriveLink& link) {
    if (!fgShowsFlashMode(link)) {
        return 1;
    }
    link._fgIsDrive = 1;  // only the drive reads the flash-mode status
    fgResetIDE(link);
    return inportb(link._position.channel.Reg(REG_STATUS)) != STS_FLASH_READY;
}

// After the reset, a device that has not shown it is the drive must carry the packet
// signature; then stop the disc (a drive that ends the stop with ERR is asked twice more), the
// upgrade packet, the pause the drive needs to prepare, and the entry command.
BYTE fgEnterFlashMode(DriveLink& link) {
    AtapiSoftRst(link);
    if (!link._fgIsDrive) {
        if (!fgPacketSignature(link)) {
            return 0;
        }
        link._fgIsDrive = 1;
    }
    iTestUnitReady(link);
    BYTE bRtyCnt = 0;
    int iResult = iStopUnit(link);
    while (iResult == -2 && bRtyCnt < kStopRetries) {
        iResult = iStopUnit(link);
        delay(kStopRetryDelayMs);
        ++bRtyCnt;
    }
    ATAPIIDEUpgInit(link);
    delay(kUpgradeSettleMs);
    if (!fgFlashEntryCmd(link)) {
        SayUpgradeRefused(link._position.pcName(), link._wGuard);
        return 0;
    }
    return 1;
}

}  // namespace

BYTE fgFlashEntryCmd(const DriveLink& link) {
    outportb(link._position.channel.Reg(REG_SECTOR_NUMBER), kFlashEntryKey);
    outportb(link._position.channel.Reg(REG_COMMAND), CMD_FLASH_ENTRY);
    return fgWaitFlash(link._position, STS_FLASH_READY);
}

int iInitIDE(DriveLink& link) {
    if (_force) {
        TryForcedPosition(link);
    } else if (iScanPositions(link) < 0) {
        return -2;
    }
    ProgressLine(_force ? "drive at %s, as given" : "drive found at %s", link._position.pcName());
    ShowDriveIdentity(link);
    if (!fgLeftFlashMode(link)) {
        return -1;
    }
    return fgEnterFlashMode(link) ? 1 : -2;
}

}  // namespace km7
