#include "driver/globals.hpp"

#include "platform/heap.hpp"

namespace km7 {

namespace {

// Each variable's start value, for its definition and for ResetDriverState; the names, the
// file and the bank tables start empty.
constexpr DWORD kStartAddrAtStart = 0;
constexpr BYTE kHexFileAtStart = 1;
constexpr BYTE kModeAtStart = 0;
constexpr BYTE kForceAtStart = 0;

}  // namespace

DWORD _dStartAddr = kStartAddrAtStart;
BYTE _fgHexFile = kHexFileAtStart;
BYTE _bMode = kModeAtStart;
BYTE _force = kForceAtStart;
const char* _pcFName = nullptr;
const char* _pcSaveFName = nullptr;
const char* _pcChannelOption = nullptr;
BYTE _fgReadCmd = 0;
KFILE* _fIn = nullptr;
BYTE* _ppbWBuf[kBankCount] = {};
BYTE* _ppbChkBuf[kCheckedBankCount] = {};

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
    _force = kForceAtStart;
    _pcFName = nullptr;
    _pcSaveFName = nullptr;
    _pcChannelOption = nullptr;
    _fgReadCmd = 0;
    // An in-process run that ended through an exit handler may leave the file and banks.
    if (_fIn != nullptr) {
        kfclose(_fIn);
        _fIn = nullptr;
    }
    ReleaseAllBanks();
}

}  // namespace km7
