// The chip on the drive's board as identification found it, and what the last operation on it
// left: one per run, made fresh by the command that starts flash mode and passed to every
// operation on the chip.
#pragma once

#include "flash/chip_record.hpp"
#include "flash/chip_table.hpp"
#include "platform/types.hpp"

namespace km7 {

struct ChipState {
    BYTE _bFlashId = kUnknownChipRow;  // the identified row of _rManuInfo
    eWriteMethod _eWrtMd = WRT_ATMEL;  // the row's write method
    WORD _wWRITE_SEC_SIZE = 128;       // write-unit size: 128, or a page-write chip's page
    WORD _wSecSum = 0;                 // 16-bit sum of the last write unit's image bytes
    BYTE _fgChipStuck = 0;             // 1 once a toggle wait ran past its operation's bound
    BYTE _bManuId = 0;                 // the IDs the chip answered in ID mode, also when they
    BYTE _bDevId = 0;                  // match no row
    ChipRecord* pRecord = nullptr;     // the run's record of what it sent; null: none kept

    const strucManuInfo& Row() const { return _rManuInfo[_bFlashId]; }
    // Into the run's record, when one is kept.
    void RecordErase(DWORD dStart, DWORD dSize, BYTE fgDone) const {
        if (pRecord != nullptr) {
            pRecord->RecordErase(dStart, dSize, fgDone);
        }
    }
    void RecordWriteUnit(DWORD dAddr, BYTE fgDone) const {
        if (pRecord != nullptr) {
            pRecord->RecordWriteUnit(dAddr, _wWRITE_SEC_SIZE, fgDone);
        }
    }
};

}  // namespace km7
