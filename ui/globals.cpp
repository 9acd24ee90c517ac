#include "ui/globals.hpp"

namespace km7 {

namespace {

// Each variable's start value, for its definition and for ResetUiState; the names, the
// file and the bank tables start empty.
constexpr BYTE kHexFileAtStart = 1;
constexpr BYTE kModeAtStart = 0;
constexpr BYTE kForceAtStart = 0;

}  // namespace

BYTE _fgHexFile = kHexFileAtStart;
BYTE _bMode = kModeAtStart;
BYTE _force = kForceAtStart;
const char* _pcFName = nullptr;
const char* _pcSaveFName = nullptr;
const char* _pcChannelOption = nullptr;
BYTE _fgReadCmd = 0;
BYTE _fgVerifyCmd = 0;
KFILE* _fIn = nullptr;
BYTE* _ppbWBuf[kBankCount] = {};
BYTE* _ppbChkBuf[kCheckedBankCount] = {};

void ResetUiState() {
    _fgHexFile = kHexFileAtStart;
    _bMode = kModeAtStart;
    _force = kForceAtStart;
    _pcFName = nullptr;
    _pcSaveFName = nullptr;
    _pcChannelOption = nullptr;
    _fgReadCmd = 0;
    _fgVerifyCmd = 0;
}

}  // namespace km7
