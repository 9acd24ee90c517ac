#include "ui/globals.hpp"

namespace km7 {

namespace {

// Each variable's start value, for its definition and for ResetUiState; the names start empty.
constexpr BYTE kModeAtStart = 0;
constexpr BYTE kForceAtStart = 0;

}  // namespace

BYTE _bMode = kModeAtStart;
BYTE _force = kForceAtStart;
const char* _pcFName = nullptr;
const char* _pcSaveFName = nullptr;
const char* _pcChannelOption = nullptr;
BYTE _fgReadCmd = 0;
BYTE _fgVerifyCmd = 0;

void ResetUiState() {
    _bMode = kModeAtStart;
    _force = kForceAtStart;
    _pcFName = nullptr;
    _pcSaveFName = nullptr;
    _pcChannelOption = nullptr;
    _fgReadCmd = 0;
    _fgVerifyCmd = 0;
}

}  // namespace km7
