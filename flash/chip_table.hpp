// The built-in table of supported flash chips: one row per chip, its traits inside, in search
// order. A chip is added by its row here alone; the row count and the end row follow from it.
#pragma once

#include <iterator>

#include "flash/chip_commands.hpp"
#include "platform/types.hpp"

namespace km7 {

enum eWriteMethod : WORD {
    WRT_ATMEL = 0,  // page write: a whole page loaded after one unlock command; no erase
    WRT_JEDEC = 1,  // byte program after sector or chip erase
};

// What a byte-programmed chip needs around its program step.
enum eByteQuirk : BYTE {
    BYTE_PLAIN = 0,
    BYTE_STATUS_READ = 1,  // one status read between the address and the data byte
    BYTE_EXTRA_POLL = 2,   // a second poll before the toggle wait
};

// bSameIdsAs of a row whose IDs are its own.
inline constexpr BYTE kNoEarlierRow = 0xFF;

// How erase, programming and identification treat the chip of a row.
struct strucChipTraits {
    BYTE bSectorEraseCmd;  // the last byte of the sector erase command
    BYTE fgWholeChip;      // always erased whole, whatever the image's size: once per pass
    eByteQuirk eQuirk;
    BYTE fgConfirmIds;  // taken only when the chip also answers 0x7F at 4, 8 and 12 in ID mode
    // The earlier row that answers the same IDs and is therefore identified in this row's
    // place; kNoEarlierRow for a row whose IDs are its own.
    BYTE bSameIdsAs;
};

struct strucManuInfo {
    BYTE bManuId;
    BYTE bDevId;
    eWriteMethod eWrt;
    DWORD dSize;
    DWORD dSecSize;  // WRT_JEDEC: erase sector size; WRT_ATMEL: page size
    char pcFlashStr[40];
    strucChipTraits traits;
};

inline constexpr strucChipTraits kPlain{FLASH_CMD_SECTOR_ERASE, 0, BYTE_PLAIN, 0, kNoEarlierRow};
inline constexpr strucChipTraits kErase50{FLASH_CMD_SECTOR_ERASE_ALT, 0, BYTE_PLAIN, 0,
                                          kNoEarlierRow};
inline constexpr strucChipTraits kWholeChip{FLASH_CMD_SECTOR_ERASE, 1, BYTE_PLAIN, 0,
                                            kNoEarlierRow};
// Makers whose chips need an extra bus turn around the program step: 0x37 and 0x01.
inline constexpr strucChipTraits kStatusRead{FLASH_CMD_SECTOR_ERASE, 0, BYTE_STATUS_READ, 0,
                                             kNoEarlierRow};
inline constexpr strucChipTraits kExtraPoll{FLASH_CMD_SECTOR_ERASE, 0, BYTE_EXTRA_POLL, 0,
                                            kNoEarlierRow};
inline constexpr strucChipTraits kConfirmed{FLASH_CMD_SECTOR_ERASE, 0, BYTE_PLAIN, 1,
                                            kNoEarlierRow};

// A row whose IDs an earlier row answers first: identification never takes it.
constexpr strucChipTraits kShadowedBy(BYTE bRow) {
    strucChipTraits traits = kPlain;
    traits.bSameIdsAs = bRow;
    return traits;
}

// Rows in search order: where two chips answer the same IDs the lower row wins, so row 24
// (0x7F/0xAF, as row 5) is never chosen. Names are the ones the screen shows, as the chips'
// makers were known when the table was drawn up. The end row, last, answers for an unknown
// chip.
inline constexpr strucManuInfo _rManuInfo[] = {
    {0xBF, 0xD8, WRT_JEDEC, 0x100000, 0x10000, "SST(SST39LF/VF080)(+3.3V)", kErase50},
    {0x37, 0x86, WRT_JEDEC, 0x80000, 0x10000, "AMIC(AM29040A)(+5.0V)", kStatusRead},
    {0x1F, 0x13, WRT_JEDEC, 0x80000, 0x4000, "ATMEL(AT49F040)(+5.0V)", kPlain},
    {0x1C, 0x04, WRT_JEDEC, 0x80000, 0x10000, "EON(EN29F040)(+5.0V)", kPlain},
    {0x7F, 0xAE, WRT_JEDEC, 0x80000, 0x400, "IMT(IM29F004B)(+5.0V)", kPlain},
    {0x7F, 0xAF, WRT_JEDEC, 0x80000, 0x400, "IMT(IM29F004T)(+5.0V)", kPlain},
    {0xC2, 0xB6, WRT_JEDEC, 0x80000, 0x2000, "MXIC(MX29LV004B)(+5.0V)", kPlain},
    {0xC2, 0xB5, WRT_JEDEC, 0x80000, 0x2000, "MXIC(MX29LV004T)(+5.0V)", kPlain},
    {0xC2, 0x4F, WRT_JEDEC, 0x80000, 0x10000, "MXIC(MX29LV040)(+3.3V)", kPlain},
    {0xC2, 0xA4, WRT_JEDEC, 0x80000, 0x10000, "MXIC(MX29F040)(+5.0V)", kPlain},
    {0xBF, 0xD7, WRT_JEDEC, 0x80000, 0x1000, "SST(SST39LV/VF040)(+3.3V)", kPlain},
    {0xBF, 0xB7, WRT_JEDEC, 0x80000, 0x1000, "SST(SST39SF040)(+5.0V)", kPlain},
    {0xBF, 0x87, WRT_JEDEC, 0x80000, 0x1000, "SST(SST39VF040)(+3.3V)", kPlain},
    {0xDA, 0x46, WRT_ATMEL, 0x80000, 0x100, "WINBOND(W29C040)(+5.0V)", kPlain},
    {0x37, 0x8C, WRT_JEDEC, 0x40000, 0x2000, "AMIC(A29002L)", kStatusRead},
    {0x37, 0x0D, WRT_JEDEC, 0x40000, 0x2000, "AMIC(A29002U)", kStatusRead},
    {0x1F, 0x07, WRT_JEDEC, 0x40000, 0x2000, "ATMEL(AT49F002(N))", kPlain},
    {0x1F, 0x08, WRT_JEDEC, 0x40000, 0x2000, "ATMEL(AT49F002(N)T)", kPlain},
    {0x8C, 0x00, WRT_JEDEC, 0x40000, 0x2000, "EFST(F49B002UA)", kConfirmed},
    {0x1C, 0x92, WRT_JEDEC, 0x40000, 0x2000, "EON(EN29F002/EN29F002NT)", kPlain},
    {0x1C, 0x97, WRT_JEDEC, 0x40000, 0x2000, "EON(EN29F002/EN29F002NB)", kPlain},
    {0xAD, 0xB0, WRT_JEDEC, 0x40000, 0x10000, "HYUNDAI(HY29F002T)", kPlain},
    {0x7F, 0xA1, WRT_JEDEC, 0x40000, 0x200, "IMT(IM29002T)", kPlain},
    {0x7F, 0xA2, WRT_JEDEC, 0x40000, 0x200, "IMT(IM29002B)", kPlain},
    {0x7F, 0xAF, WRT_JEDEC, 0x40000, 0x200, "MOSEL(V29C51002T)/SYNCMOS(F29C51002T)",
     kShadowedBy(5)},
    {0x40, 0x02, WRT_JEDEC, 0x40000, 0x200, "MOSEL(V29C51002T)/SYNCMOS(F29C51002T)", kPlain},
    {0x40, 0xA2, WRT_JEDEC, 0x40000, 0x200, "MOSEL(V29C51002B)/SYNCMOS(F29C51002B)", kPlain},
    {0xC2, 0xB0, WRT_JEDEC, 0x40000, 0x2000, "MXIC(MX29F002T)", kPlain},
    {0xC2, 0x34, WRT_JEDEC, 0x40000, 0x2000, "MXIC(MX29F002B)", kPlain},
    {0x9D, 0x1D, WRT_JEDEC, 0x40000, 0x20000, "PMC(PM29F002T)", kPlain},
    {0xBF, 0xB6, WRT_JEDEC, 0x40000, 0x1000, "SST(SST39SF020)", kPlain},
    {0xBF, 0xD6, WRT_JEDEC, 0x40000, 0x1000, "SST(SST39VF020)", kPlain},
    {0xDA, 0x0B, WRT_JEDEC, 0x40000, 0x20000, "WIBOND(W49F002U)", kWholeChip},
    {0xDA, 0x45, WRT_ATMEL, 0x40000, 0x80, "WINBOND(W29C020CP)", kPlain},
    {0xDA, 0xB5, WRT_JEDEC, 0x40000, 0x1000, "WINBOND(W39L020)", kPlain},
    {0x01, 0x20, WRT_JEDEC, 0x20000, 0x4000, "AMD(AM29F010)/NEX(NX29F010)", kExtraPoll},
    {0x01, 0xED, WRT_JEDEC, 0x20000, 0x1000, "AMD(AM29LV001BT)", kExtraPoll},
    {0x01, 0x6D, WRT_JEDEC, 0x20000, 0x1000, "AMD(AM29LV001BB)", kExtraPoll},
    {0x9D, 0x1C, WRT_JEDEC, 0x20000, 0x1000, "PMC(PM39LV010R)", kPlain},
    {0x37, 0xA1, WRT_JEDEC, 0x20000, 0x1000, "AMIC(A29001/290011)", kStatusRead},
    {0x37, 0x4C, WRT_JEDEC, 0x20000, 0x1000, "AMIC(A29001/290011U)", kStatusRead},
    {0x1F, 0xD5, WRT_ATMEL, 0x20000, 0x80, "ATMEL(AT29C010A)", kPlain},
    {0x1F, 0x05, WRT_JEDEC, 0x20000, 0x2000, "ATMEL(AT49F001N)", kWholeChip},
    {0x1F, 0x04, WRT_JEDEC, 0x20000, 0x2000, "ATMEL(AT49F001NT)", kWholeChip},
    {0x40, 0x01, WRT_JEDEC, 0x20000, 0x200, "MOSEL(V29C51001T)/SYNCMOS((F29C51001T)", kPlain},
    {0x40, 0xA1, WRT_JEDEC, 0x20000, 0x200, "MOSEL(V29C51001B)/SYNCMOS((F29C51001B)", kPlain},
    {0xC2, 0x18, WRT_JEDEC, 0x20000, 0x1000, "MXIC(MX29F001T)", kPlain},
    {0xC2, 0x19, WRT_JEDEC, 0x20000, 0x1000, "MXIC(MX29F001B)", kPlain},
    {0xBF, 0x01, WRT_JEDEC, 0x20000, 0x1000, "SST(SST27SF010)", kPlain},
    {0xBF, 0x07, WRT_ATMEL, 0x20000, 0x80, "SST(SST29EE010)", kPlain},
    {0xBF, 0xD5, WRT_JEDEC, 0x20000, 0x1000, "SST(SST39VF010)", kPlain},
    {0xBF, 0xB5, WRT_JEDEC, 0x20000, 0x1000, "SST(SST39SF010)", kPlain},
    {0x7F, 0xA0, WRT_JEDEC, 0x20000, 0x200, "IMT(IM29001T)", kPlain},
    {0x7F, 0xA3, WRT_JEDEC, 0x20000, 0x200, "IMT(IM29001B)", kPlain},
    {0xDA, 0xC1, WRT_ATMEL, 0x20000, 0x80, "WINBOND(W29C011A)", kPlain},
    {0xDA, 0x06, WRT_ATMEL, 0x20000, 0x80, "WINBOND(W29EE011P)", kPlain},
    {0xDA, 0xA1, WRT_JEDEC, 0x20000, 0x1000, "WINBOND(W39F010)", kErase50},
    {0x20, 0x20, WRT_JEDEC, 0x20000, 0x4000, "ST (M29F010B)", kPlain},
    {0x1F, 0x03, WRT_JEDEC, 0x10000, 0x10000, "ATMEL(AT49F512)", kPlain},
    {0x1F, 0x5D, WRT_ATMEL, 0x10000, 0x80, "ATMEL(AT29C512)", kPlain},
    {0x1F, 0x3D, WRT_ATMEL, 0x10000, 0x80, "ATMEL(AT29LV512)", kPlain},
    {0xC2, 0x17, WRT_JEDEC, 0x10000, 0x1000, "MXIC(MX29F512T)", kPlain},
    {0xBF, 0x5D, WRT_ATMEL, 0x10000, 0x80, "SST(SST29EE512)", kPlain},
    {0xBF, 0xB4, WRT_JEDEC, 0x10000, 0x1000, "SST(SST39SF512)", kPlain},
    {0xBF, 0xD4, WRT_JEDEC, 0x10000, 0x1000, "SST(SST39VF512)", kPlain},
    {0xDA, 0xC8, WRT_ATMEL, 0x10000, 0x80, "WINBOND(W29C512A/W29EE512)", kPlain},
    {0xFF, 0xFF, WRT_ATMEL, 0x80000, 0, "Unknown Flash Memory", kPlain},
};

inline constexpr int kChipRows = static_cast<int>(std::size(_rManuInfo)) - 1;  // rows naming chips
inline constexpr BYTE kUnknownChipRow = kChipRows;  // the end row: no match

// The row that identification takes for the chip of bRow: bRow, or the earlier row that
// answers the same IDs.
constexpr BYTE bIdentifiedRow(BYTE bRow) {
    const BYTE bSameIdsAs = _rManuInfo[bRow].traits.bSameIdsAs;
    return bSameIdsAs != kNoEarlierRow ? bSameIdsAs : bRow;
}

}  // namespace km7
