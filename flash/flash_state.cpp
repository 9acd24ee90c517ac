// The program-wide variables of the flash folder: each defined with its start value, no chip
// identified, and put back to it by ResetFlashState.
#include "flash/chip_table.hpp"
#include "flash/flash_access.hpp"
#include "flash/operation_bounds.hpp"
#include "flash/program_unit.hpp"

namespace km7 {

namespace {

constexpr BYTE kFlashIdAtStart = kUnknownChipRow;
constexpr eWriteMethod kWrtMdAtStart = WRT_ATMEL;
constexpr WORD kWriteSecSizeAtStart = 128;
constexpr BYTE kRWDataAtStart = 0;
constexpr WORD kSecSumAtStart = 0;
constexpr BYTE kChipStuckAtStart = 0;

}  // namespace

BYTE _bFlashId = kFlashIdAtStart;
eWriteMethod _eWrtMd = kWrtMdAtStart;
WORD _wWRITE_SEC_SIZE = kWriteSecSizeAtStart;
BYTE _bRWData = kRWDataAtStart;
WORD _wSecSum = kSecSumAtStart;
BYTE _fgChipStuck = kChipStuckAtStart;

void ResetFlashState() {
    _bFlashId = kFlashIdAtStart;
    _eWrtMd = kWrtMdAtStart;
    _wWRITE_SEC_SIZE = kWriteSecSizeAtStart;
    _bRWData = kRWDataAtStart;
    _wSecSum = kSecSumAtStart;
    _fgChipStuck = kChipStuckAtStart;
}

}  // namespace km7
