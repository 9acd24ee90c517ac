#include "ui/globals.hpp"

namespace km7 {

namespace {

// Each variable's start value, for its definition and for ResetUiState; the file and the
// bank tables start empty.
constexpr BYTE kHexFileAtStart = 1;

}  // namespace

BYTE _fgHexFile = kHexFileAtStart;
KFILE* _fIn = nullptr;
BYTE* _ppbWBuf[kBankCount] = {};
BYTE* _ppbChkBuf[kCheckedBankCount] = {};

void ResetUiState() { _fgHexFile = kHexFileAtStart; }

}  // namespace km7
