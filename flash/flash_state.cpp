#include "flash/chip_table.hpp"
#include "flash/flash_access.hpp"
#include "flash/operation_bounds.hpp"
#include "flash/program_unit.hpp"

namespace km7 {

BYTE _fgChipStuck = 0;

void ResetFlashState() {
    _bFlashId = kUnknownChipRow;
    _eWrtMd = WRT_ATMEL;
    _wWRITE_SEC_SIZE = 128;
    _bRWData = 0;
    _wSecSum = 0;
    _fgChipStuck = 0;
}

}  // namespace km7
