#include "driver/globals.hpp"

#include "platform/heap.hpp"

namespace km7 {

DWORD _dStartAddr = 0;
BYTE _fgHexFile = 1;
BYTE _bMode = 0;
WORD _wPort = 0x1F0;
BYTE _bMSSel = 0xA0;
BYTE _force = 0;
BYTE _bFileCnt = 1;
char* _ppcFName[kFileNameCount] = {};
KFILE* _fIn = nullptr;
BYTE* _ppbWBuf[kBankCount] = {};
BYTE _fgIsDrive = 1;
BYTE* _ppbChkBuf[kCheckedBankCount] = {};
BYTE _fgDriveTouched = 0;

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
    _dStartAddr = 0;
    _fgHexFile = 1;
    _bMode = 0;
    _wPort = 0x1F0;
    _bMSSel = 0xA0;
    _force = 0;
    _bFileCnt = 1;
    _fgIsDrive = 1;
    for (char*& pcName : _ppcFName) {
        pcName = nullptr;
    }
    // An in-process run that ended through an exit handler may leave the file and banks.
    if (_fIn != nullptr) {
        kfclose(_fIn);
        _fIn = nullptr;
    }
    ReleaseAllBanks();
    _fgDriveTouched = 0;
}

}  // namespace km7
