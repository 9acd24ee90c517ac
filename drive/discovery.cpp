#include "drive/discovery.hpp"

#include <cctype>

#include "drive/atapi.hpp"
#include "drive/taskfile.hpp"
#include "driver/err_msg.hpp"
#include "driver/globals.hpp"
#include "driver/reset_ide.hpp"
#include "driver/screen.hpp"
#include "image/identity.hpp"
#include "platform/clock.hpp"
#include "platform/ports.hpp"

namespace km7 {

const BYTE zelmodel[17] = "TRX-7310K       ";
const BYTE zelecg[17] = "7310K           ";

namespace {

struct DrivePosition {
    WORD wPort;
    BYTE bMSSel;
    const char* pcName;
    BYTE bMode;
};

// Secondary channel first; the primary master, most often the boot disk, comes last.
constexpr DrivePosition kScanOrder[] = {
    {kSecondaryBase, kSelectMaster, "SECONDARY MASTER", 3},
    {kSecondaryBase, kSelectSlave, "SECONDARY SLAVE", 4},
    {kPrimaryBase, kSelectSlave, "PRIMARY SLAVE", 2},
    {kPrimaryBase, kSelectMaster, "PRIMARY MASTER", 1},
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

const char* Text(const BYTE* pbString) { return reinterpret_cast<const char*>(pbString); }

// Letter case aside, the whole product string must match, trailing blanks included.
BYTE fgSameModel(const BYTE* pbModel, const BYTE* pbAccepted) {
    for (int i = 0; i < static_cast<int>(sizeof preimodel); ++i) {
        if (std::toupper(pbModel[i]) != std::toupper(pbAccepted[i])) {
            return 0;
        }
        if (pbModel[i] == '\0') {
            return 1;
        }
    }
    return 1;
}

BYTE fgModelAccepted() {
    return fgSameModel(preimodel, imodel) || fgSameModel(preimodel, zelecg) ||
           fgSameModel(preimodel, zelmodel);
}

// A drive at the forced position that names a model not accepted ends the program here.
void TryForcedPosition() {
    AtapiSoftRst();
    // A drive that does not answer may be in flash mode already: the status check decides.
    if (iInquiry() == 0 && !fgModelAccepted()) {
        ErrMsg(ERR_MODEL);
    }
}

// 0 an accepted drive was found and shown; -2 the primary master has a model not accepted.
int iScanPositions() {
    for (int i = 0; i < kScanCount; ++i) {
        const DrivePosition& position = kScanOrder[i];
        _wPort = position.wPort;
        _bMSSel = position.bMSSel;
        AtapiSoftRst();
        const int iResult = iInquiry();
        if (iResult == 0 && fgModelAccepted()) {
            printxy1(kPositionColumn, kPositionRow, position.pcName);
            _bMode = position.bMode;
            return 0;
        }
        if (i == kScanCount - 1 && iResult != 0) {
            ErrMsg(ERR_MODEL);
        }
    }
    return -2;
}

void ShowDriveIdentity() {
    // The drive stayed busy somewhere: its revision, written next, covers this at once.
    if (_power) {
        printxy1(kRevisionColumn, kRevisionRow, "1st");
        _power = 0;
    }
    printxy1(kVendorColumn, kVendorRow, Text(preivendor));
    printxy1(kModelColumn, kModelRow, Text(preimodel));
    printxy1(kRevisionColumn, kRevisionRow, Text(preirevision));
    printxy1(kDateColumn, kDateRow, Text(preidate));
}

// 1 the drive is not in flash mode (any more); 0 it stays there after the leave command.
BYTE fgLeftFlashMode() {
    outportb(_wPort + REG_DRIVE_HEAD, _bMSSel);
    if (inportb(_wPort + REG_STATUS) != STS_FLASH_READY) {
        return 1;
    }
    fgResetIDE();
    return inportb(_wPort + REG_STATUS) != STS_FLASH_READY;
}

// Stop the disc (a drive that ends the stop with ERR is asked twice more), then the
// upgrade packet, the pause the drive needs to prepare, and the entry command.
BYTE fgEnterFlashMode() {
    AtapiSoftRst();
    iTestUnitReady();
    BYTE bRtyCnt = 0;
    int iResult = iStopUnit();
    while (iResult == -2 && bRtyCnt < kStopRetries) {
        iResult = iStopUnit();
        delay(kStopRetryDelayMs);
        ++bRtyCnt;
    }
    ATAPIIDEUpgInit();
    delay(kUpgradeSettleMs);
    return fgFlashEntryCmd();
}

}  // namespace

BYTE fgFlashEntryCmd() {
    outportb(_wPort + REG_SECTOR_NUMBER, kFlashEntryKey);
    outportb(_wPort + REG_COMMAND, CMD_FLASH_ENTRY);
    return fgWaitFlash(STS_FLASH_READY);
}

int iInitIDE() {
    if (_force) {
        TryForcedPosition();
    } else if (iScanPositions() < 0) {
        return -2;
    }
    ShowDriveIdentity();
    if (!fgLeftFlashMode()) {
        return -1;
    }
    return fgEnterFlashMode() ? 1 : -2;
}

}  // namespace km7
