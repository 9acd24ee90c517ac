#include "driver/globals.hpp"

#include "platform/heap.hpp"

namespace km7 {

namespace {

// Each variable's start value, for its definition and for ResetDriverState; the names, the
// file and the bank tables start empty.
constexpr DWORD kStartAddrAtStart = 0;
constexpr BYTE kHexFileAtStart = 1;
constexpr BYTE kModeAtStart = 0;
constexpr WORD kPortAtStart = 0x1F0;
constexpr BYTE kMSSelAtStart = 0xA0;
constexpr BYTE kForceAtStart = 0;
constexpr BYTE kIsDriveAtStart = 1;
constexpr BYTE kDriveTouchedAtStart = 0;

}  // namespace

DWORD _dStartAddr = kStartAddrAtStart;
BYTE _fgHexFile = kHexFileAtStart;
BYTE _bMode = kModeAtStart;
WORD _wPort = kPortAtStart;
BYTE _bMSSel = kMSSelAtStart;
BYTE _force = kForceAtStart;
const char* _pcFName = nullptr;
const char* _pcSaveFName = nullptr;
BYTE _fgReadCmd = 0;
BYTE _fgVerifyCmd = 0;
KFILE* _fIn = nullptr;
BYTE* _ppbWBuf[kBankCount] = {};
BYTE _fgIsDrive = kIsDriveAtStart;
BYTE* _ppbChkBuf[kCheckedBankCount] = {};
BYTE _fgDriveTouched = kDriveTouchedAtStart;

void ReleaseAllBanks() {
    for (BYTE*& pbBank : _ppbWBuf) {
        HeapFree(pbBank);
        pbBank = nullptr;
    }
    for (BYTE*& pbBank : _ppbChkBuf) {
        HeapFree(pbBank);
        pbBank = nullptr;
    }
}

void ResetDriverState() {
    _dStartAddr = kStartAddrAtStart;
    _fgHexFile = kHexFileAtStart;
    _bMode = kModeAtStart;
    _wPort = kPortAtStart;
    _bMSSel = kMSSelAtStart;
    _force = kForceAtStart;
    _fgIsDrive = kIsDriveAtStart;
    _pcFName = nullptr;
    _pcSaveFName = nullptr;
    _fgReadCmd = 0;
    _fgVerifyCmd = 0;
    // An in-process run that ended through an exit handler may leave the file and banks.
    if (_fIn != nullptr) {
        kfclose(_fIn);
        _fIn = nullptr;
    }
    ReleaseAllBanks();
    _fgDriveTouched = kDriveTouchedAtStart;
}

}  // namespace km7
