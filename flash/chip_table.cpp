#include "flash/chip_table.hpp"

#include "driver/globals.hpp"
#include "image/banks.hpp"

namespace km7 {

// Rows in search order: where two chips answer the same IDs the lower row wins, so row 24
// (0x7F/0xAF, as row 5) is never chosen. Names are the ones the screen shows, as the chips'
// makers were known when the table was drawn up. The end row answers for an unknown chip.
constexpr strucManuInfo _rManuInfo[kChipRows + 1] = {
    {0xBF, 0xD8, WRT_JEDEC, 0x100000, 0x10000, "SST(SST39LF/VF080)(+3.3V)"},
    {0x37, 0x86, WRT_JEDEC, 0x80000, 0x10000, "AMIC(AM29040A)(+5.0V)"},
    {0x1F, 0x13, WRT_JEDEC, 0x80000, 0x4000, "ATMEL(AT49F040)(+5.0V)"},
    {0x1C, 0x04, WRT_JEDEC, 0x80000, 0x10000, "EON(EN29F040)(+5.0V)"},
    {0x7F, 0xAE, WRT_JEDEC, 0x80000, 0x400, "IMT(IM29F004B)(+5.0V)"},
    {0x7F, 0xAF, WRT_JEDEC, 0x80000, 0x400, "IMT(IM29F004T)(+5.0V)"},
    {0xC2, 0xB6, WRT_JEDEC, 0x80000, 0x2000, "MXIC(MX29LV004B)(+5.0V)"},
    {0xC2, 0xB5, WRT_JEDEC, 0x80000, 0x2000, "MXIC(MX29LV004T)(+5.0V)"},
    {0xC2, 0x4F, WRT_JEDEC, 0x80000, 0x10000, "MXIC(MX29LV040)(+3.3V)"},
    {0xC2, 0xA4, WRT_JEDEC, 0x80000, 0x10000, "MXIC(MX29F040)(+5.0V)"},
    {0xBF, 0xD7, WRT_JEDEC, 0x80000, 0x1000, "SST(SST39LV/VF040)(+3.3V)"},
    {0xBF, 0xB7, WRT_JEDEC, 0x80000, 0x1000, "SST(SST39SF040)(+5.0V)"},
    {0xBF, 0x87, WRT_JEDEC, 0x80000, 0x1000, "SST(SST39VF040)(+3.3V)"},
    {0xDA, 0x46, WRT_ATMEL, 0x80000, 0x100, "WINBOND(W29C040)(+5.0V)"},
    {0x37, 0x8C, WRT_JEDEC, 0x40000, 0x2000, "AMIC(A29002L)"},
    {0x37, 0x0D, WRT_JEDEC, 0x40000, 0x2000, "AMIC(A29002U)"},
    {0x1F, 0x07, WRT_JEDEC, 0x40000, 0x2000, "ATMEL(AT49F002(N))"},
    {0x1F, 0x08, WRT_JEDEC, 0x40000, 0x2000, "ATMEL(AT49F002(N)T)"},
    {0x8C, 0x00, WRT_JEDEC, 0x40000, 0x2000, "EFST(F49B002UA)"},
    {0x1C, 0x92, WRT_JEDEC, 0x40000, 0x2000, "EON(EN29F002/EN29F002NT)"},
    {0x1C, 0x97, WRT_JEDEC, 0x40000, 0x2000, "EON(EN29F002/EN29F002NB)"},
    {0xAD, 0xB0, WRT_JEDEC, 0x40000, 0x10000, "HYUNDAI(HY29F002T)"},
    {0x7F, 0xA1, WRT_JEDEC, 0x40000, 0x200, "IMT(IM29002T)"},
    {0x7F, 0xA2, WRT_JEDEC, 0x40000, 0x200, "IMT(IM29002B)"},
    {0x7F, 0xAF, WRT_JEDEC, 0x40000, 0x200, "MOSEL(V29C51002T)/SYNCMOS(F29C51002T)"},
    {0x40, 0x02, WRT_JEDEC, 0x40000, 0x200, "MOSEL(V29C51002T)/SYNCMOS(F29C51002T)"},
    {0x40, 0xA2, WRT_JEDEC, 0x40000, 0x200, "MOSEL(V29C51002B)/SYNCMOS(F29C51002B)"},
    {0xC2, 0xB0, WRT_JEDEC, 0x40000, 0x2000, "MXIC(MX29F002T)"},
    {0xC2, 0x34, WRT_JEDEC, 0x40000, 0x2000, "MXIC(MX29F002B)"},
    {0x9D, 0x1D, WRT_JEDEC, 0x40000, 0x20000, "PMC(PM29F002T)"},
    {0xBF, 0xB6, WRT_JEDEC, 0x40000, 0x1000, "SST(SST39SF020)"},
    {0xBF, 0xD6, WRT_JEDEC, 0x40000, 0x1000, "SST(SST39VF020)"},
    {0xDA, 0x0B, WRT_JEDEC, 0x40000, 0x20000, "WIBOND(W49F002U)"},
    {0xDA, 0x45, WRT_ATMEL, 0x40000, 0x80, "WINBOND(W29C020CP)"},
    {0xDA, 0xB5, WRT_JEDEC, 0x40000, 0x1000, "WINBOND(W39L020)"},
    {0x01, 0x20, WRT_JEDEC, 0x20000, 0x4000, "AMD(AM29F010)/NEX(NX29F010)"},
    {0x01, 0xED, WRT_JEDEC, 0x20000, 0x1000, "AMD(AM29LV001BT)"},
    {0x01, 0x6D, WRT_JEDEC, 0x20000, 0x1000, "AMD(AM29LV001BB)"},
    {0x9D, 0x1C, WRT_JEDEC, 0x20000, 0x1000, "PMC(PM39LV010R)"},
    {0x37, 0xA1, WRT_JEDEC, 0x20000, 0x1000, "AMIC(A29001/290011)"},
    {0x37, 0x4C, WRT_JEDEC, 0x20000, 0x1000, "AMIC(A29001/290011U)"},
    {0x1F, 0xD5, WRT_ATMEL, 0x20000, 0x80, "ATMEL(AT29C010A)"},
    {0x1F, 0x05, WRT_JEDEC, 0x20000, 0x2000, "ATMEL(AT49F001N)"},
    {0x1F, 0x04, WRT_JEDEC, 0x20000, 0x2000, "ATMEL(AT49F001NT)"},
    {0x40, 0x01, WRT_JEDEC, 0x20000, 0x200, "MOSEL(V29C51001T)/SYNCMOS((F29C51001T)"},
    {0x40, 0xA1, WRT_JEDEC, 0x20000, 0x200, "MOSEL(V29C51001B)/SYNCMOS((F29C51001B)"},
    {0xC2, 0x18, WRT_JEDEC, 0x20000, 0x1000, "MXIC(MX29F001T)"},
    {0xC2, 0x19, WRT_JEDEC, 0x20000, 0x1000, "MXIC(MX29F001B)"},
    {0xBF, 0x01, WRT_JEDEC, 0x20000, 0x1000, "SST(SST27SF010)"},
    {0xBF, 0x07, WRT_ATMEL, 0x20000, 0x80, "SST(SST29EE010)"},
    {0xBF, 0xD5, WRT_JEDEC, 0x20000, 0x1000, "SST(SST39VF010)"},
    {0xBF, 0xB5, WRT_JEDEC, 0x20000, 0x1000, "SST(SST39SF010)"},
    {0x7F, 0xA0, WRT_JEDEC, 0x20000, 0x200, "IMT(IM29001T)"},
    {0x7F, 0xA3, WRT_JEDEC, 0x20000, 0x200, "IMT(IM29001B)"},
    {0xDA, 0xC1, WRT_ATMEL, 0x20000, 0x80, "WINBOND(W29C011A)"},
    {0xDA, 0x06, WRT_ATMEL, 0x20000, 0x80, "WINBOND(W29EE011P)"},
    {0xDA, 0xA1, WRT_JEDEC, 0x20000, 0x1000, "WINBOND(W39F010)"},
    {0x20, 0x20, WRT_JEDEC, 0x20000, 0x4000, "ST (M29F010B)"},
    {0x1F, 0x03, WRT_JEDEC, 0x10000, 0x10000, "ATMEL(AT49F512)"},
    {0x1F, 0x5D, WRT_ATMEL, 0x10000, 0x80, "ATMEL(AT29C512)"},
    {0x1F, 0x3D, WRT_ATMEL, 0x10000, 0x80, "ATMEL(AT29LV512)"},
    {0xC2, 0x17, WRT_JEDEC, 0x10000, 0x1000, "MXIC(MX29F512T)"},
    {0xBF, 0x5D, WRT_ATMEL, 0x10000, 0x80, "SST(SST29EE512)"},
    {0xBF, 0xB4, WRT_JEDEC, 0x10000, 0x1000, "SST(SST39SF512)"},
    {0xBF, 0xD4, WRT_JEDEC, 0x10000, 0x1000, "SST(SST39VF512)"},
    {0xDA, 0xC8, WRT_ATMEL, 0x10000, 0x80, "WINBOND(W29C512A/W29EE512)"},
    {0xFF, 0xFF, WRT_ATMEL, 0x80000, 0, "Unknown Flash Memory"},
};

namespace {

constexpr strucChipTraits kPlain{FLASH_CMD_SECTOR_ERASE, 0, BYTE_PLAIN, 0, kUnknownChipRow};
constexpr strucChipTraits kErase50{FLASH_CMD_SECTOR_ERASE_ALT, 0, BYTE_PLAIN, 0, kUnknownChipRow};
constexpr strucChipTraits kWholeChip{FLASH_CMD_SECTOR_ERASE, 1, BYTE_PLAIN, 0, kUnknownChipRow};
// Makers whose chips need an extra bus turn around the program step: 0x37 and 0x01.
constexpr strucChipTraits kStatusRead{FLASH_CMD_SECTOR_ERASE, 0, BYTE_STATUS_READ, 0,
                                      kUnknownChipRow};
constexpr strucChipTraits kExtraPoll{FLASH_CMD_SECTOR_ERASE, 0, BYTE_EXTRA_POLL, 0,
                                     kUnknownChipRow};
constexpr strucChipTraits kConfirmed{FLASH_CMD_SECTOR_ERASE, 0, BYTE_PLAIN, 1, kUnknownChipRow};

constexpr strucChipTraits SameIdsAs(BYTE bRow) {
    strucChipTraits traits = kPlain;
    traits.bSameIdsAs = bRow;
    return traits;
}

}  // namespace

// Row by row beside the table above.
constexpr strucChipTraits _rChipTraits[kChipRows + 1] = {
    kErase50,  // 0
    kStatusRead,  kPlain,     kPlain,     kPlain,
    kPlain,  // 5
    kPlain,       kPlain,     kPlain,     kPlain,
    kPlain,  // 10
    kPlain,       kPlain,     kPlain,     kStatusRead,
    kStatusRead,  // 15
    kPlain,       kPlain,
    kConfirmed,  // 18
    kPlain,
    kPlain,  // 20
    kPlain,       kPlain,     kPlain,
    SameIdsAs(5),  // 24
    kPlain,        // 25
    kPlain,       kPlain,     kPlain,     kPlain,
    kPlain,  // 30
    kPlain,       kWholeChip, kPlain,     kPlain,
    kExtraPoll,  // 35
    kExtraPoll,   kExtraPoll, kPlain,     kStatusRead,
    kStatusRead,  // 40
    kPlain,       kWholeChip, kWholeChip, kPlain,
    kPlain,  // 45
    kPlain,       kPlain,     kPlain,     kPlain,
    kPlain,  // 50
    kPlain,       kPlain,     kPlain,     kPlain,
    kPlain,  // 55
    kErase50,     kPlain,     kPlain,     kPlain,
    kPlain,  // 60
    kPlain,       kPlain,     kPlain,     kPlain,
    kPlain,  // 65
    kPlain,  // 66
};

namespace {

constexpr BYTE fgSameIds(int iRow1, int iRow2) {
    return _rManuInfo[iRow1].bManuId == _rManuInfo[iRow2].bManuId &&
           _rManuInfo[iRow1].bDevId == _rManuInfo[iRow2].bDevId;
}

// Whole windows up to the largest chip, in whole sectors or pages; a page fits a bank, which
// the page write reads it from.
constexpr bool RowsFitTheirSizes() {
    for (int iRow = 0; iRow < kChipRows; ++iRow) {
        const strucManuInfo& rRow = _rManuInfo[iRow];
        if (rRow.dSize == 0 || rRow.dSize > kMaxImageWindows * kWindowSize ||
            rRow.dSize % kWindowSize != 0 || rRow.dSecSize == 0 ||
            rRow.dSize % rRow.dSecSize != 0 ||
            (rRow.eWrt == WRT_ATMEL && kBankSize % rRow.dSecSize != 0)) {
            return false;
        }
    }
    return true;
}

// Two rows answer the same IDs only where the later one names the earlier, which the search
// (first match wins) identifies in its place.
constexpr bool IdsUniqueButNamedPairs() {
    for (int iRow = 0; iRow < kChipRows; ++iRow) {
        BYTE bFirst = kUnknownChipRow;
        for (int iEarlier = iRow - 1; iEarlier >= 0; --iEarlier) {
            if (fgSameIds(iEarlier, iRow)) {
                bFirst = static_cast<BYTE>(iEarlier);
            }
        }
        if (_rChipTraits[iRow].bSameIdsAs != bFirst) {
            return false;
        }
    }
    return true;
}

// Erase codes, whole-chip erase and byte quirks belong to byte-programmed chips.
constexpr bool TraitsFitWriteMethods() {
    for (int iRow = 0; iRow <= kChipRows; ++iRow) {
        const strucChipTraits& rTraits = _rChipTraits[iRow];
        const bool fgByteRow = _rManuInfo[iRow].eWrt == WRT_JEDEC;
        if ((rTraits.bSectorEraseCmd != FLASH_CMD_SECTOR_ERASE &&
             rTraits.bSectorEraseCmd != FLASH_CMD_SECTOR_ERASE_ALT) ||
            (!fgByteRow && (rTraits.bSectorEraseCmd != FLASH_CMD_SECTOR_ERASE ||
                            rTraits.fgWholeChip || rTraits.eQuirk != BYTE_PLAIN))) {
            return false;
        }
    }
    return true;
}

static_assert(RowsFitTheirSizes());
static_assert(IdsUniqueButNamedPairs());
static_assert(TraitsFitWriteMethods());
// The end row is a page-write row with no page: the write command refuses an unidentified
// chip by its write unit of 0 bytes.
static_assert(_rManuInfo[kUnknownChipRow].eWrt == WRT_ATMEL &&
              _rManuInfo[kUnknownChipRow].dSecSize == 0);

}  // namespace

}  // namespace km7
