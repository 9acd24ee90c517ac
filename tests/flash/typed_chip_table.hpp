// The chip table as the chips' datasheets list them, typed apart from the program's table:
// sizes in kilobytes (sector or page size in bytes where it is below 1 KB).
#pragma once

#include <array>
#include <string_view>

#include "platform/types.hpp"

namespace km7::test {

// One row of the table, kept as a plain aggregate so that the table can be a compile-time constant
// filled by position. The order of the fields is therefore part of the contract: swapping `manu`
// and `dev`, or `sizeKb` and `unitBytes`, would still compile with the rows below and silently
// change their meaning.
struct TypedChip {
    // Equals the row's index in kTypedChips, 0 to 66. It tells rows apart where the ID bytes
    // cannot: rows 5 and 24 both carry 0x7F, 0xAF but differ in size and erase unit.
    int row;
    BYTE manu;
    BYTE dev;
    // The rows marked false have pages of 128 or 256 bytes, apart from the closing row 66, which
    // has no unit at all.
    bool byteProgram;  // true: erase then program byte by byte; false: page write
    // In kilobytes, unlike `unitBytes`, so multiply by KB before combining the two. Row 13: 512 *
    // 1024 / 256 = 2048 pages.
    DWORD sizeKb;
    // Zero in row 66, so check it before dividing by it. It can be as large as the chip: row 58
    // has one 64 KB unit in 64 KB.
    DWORD unitBytes;  // erase sector or page, in bytes
    // Views a string literal, which lives as long as the program. It is no key: rows 24 and 25
    // share one name under different ID bytes.
    std::string_view name;
};

// Typed DWORD to match `unitBytes`, so 64 * KB gives 65536 in the field's own unit.
inline constexpr DWORD KB = 1024;

// Rows run from the largest size to the smallest, 1024 KB down to 64 KB, and row 66 closes the
// table with 0xFF, 0xFF for an unknown chip. The count is written out: one row too many fails to
// compile, but one too few leaves a zeroed entry at the end without an error, so change 67
// together with the rows.
inline constexpr std::array<TypedChip, 67> kTypedChips = {{
    {0, 0xBF, 0xD8, true, 1024, 64 * KB, "SST(SST39LF/VF080)(+3.3V)"},
    {1, 0x37, 0x86, true, 512, 64 * KB, "AMIC(AM29040A)(+5.0V)"},
    {2, 0x1F, 0x13, true, 512, 16 * KB, "ATMEL(AT49F040)(+5.0V)"},
    {3, 0x1C, 0x04, true, 512, 64 * KB, "EON(EN29F040)(+5.0V)"},
    {4, 0x7F, 0xAE, true, 512, 1 * KB, "IMT(IM29F004B)(+5.0V)"},
    {5, 0x7F, 0xAF, true, 512, 1 * KB, "IMT(IM29F004T)(+5.0V)"},
    {6, 0xC2, 0xB6, true, 512, 8 * KB, "MXIC(MX29LV004B)(+5.0V)"},
    {7, 0xC2, 0xB5, true, 512, 8 * KB, "MXIC(MX29LV004T)(+5.0V)"},
    {8, 0xC2, 0x4F, true, 512, 64 * KB, "MXIC(MX29LV040)(+3.3V)"},
    {9, 0xC2, 0xA4, true, 512, 64 * KB, "MXIC(MX29F040)(+5.0V)"},
    {10, 0xBF, 0xD7, true, 512, 4 * KB, "SST(SST39LV/VF040)(+3.3V)"},
    {11, 0xBF, 0xB7, true, 512, 4 * KB, "SST(SST39SF040)(+5.0V)"},
    {12, 0xBF, 0x87, true, 512, 4 * KB, "SST(SST39VF040)(+3.3V)"},
    {13, 0xDA, 0x46, false, 512, 256, "WINBOND(W29C040)(+5.0V)"},
    {14, 0x37, 0x8C, true, 256, 8 * KB, "AMIC(A29002L)"},
    {15, 0x37, 0x0D, true, 256, 8 * KB, "AMIC(A29002U)"},
    {16, 0x1F, 0x07, true, 256, 8 * KB, "ATMEL(AT49F002(N))"},
    {17, 0x1F, 0x08, true, 256, 8 * KB, "ATMEL(AT49F002(N)T)"},
    {18, 0x8C, 0x00, true, 256, 8 * KB, "EFST(F49B002UA)"},
    {19, 0x1C, 0x92, true, 256, 8 * KB, "EON(EN29F002/EN29F002NT)"},
    {20, 0x1C, 0x97, true, 256, 8 * KB, "EON(EN29F002/EN29F002NB)"},
    {21, 0xAD, 0xB0, true, 256, 64 * KB, "HYUNDAI(HY29F002T)"},
    {22, 0x7F, 0xA1, true, 256, 512, "IMT(IM29002T)"},
    {23, 0x7F, 0xA2, true, 256, 512, "IMT(IM29002B)"},
    {24, 0x7F, 0xAF, true, 256, 512, "MOSEL(V29C51002T)/SYNCMOS(F29C51002T)"},
    {25, 0x40, 0x02, true, 256, 512, "MOSEL(V29C51002T)/SYNCMOS(F29C51002T)"},
    {26, 0x40, 0xA2, true, 256, 512, "MOSEL(V29C51002B)/SYNCMOS(F29C51002B)"},
    {27, 0xC2, 0xB0, true, 256, 8 * KB, "MXIC(MX29F002T)"},
    {28, 0xC2, 0x34, true, 256, 8 * KB, "MXIC(MX29F002B)"},
    {29, 0x9D, 0x1D, true, 256, 128 * KB, "PMC(PM29F002T)"},
    {30, 0xBF, 0xB6, true, 256, 4 * KB, "SST(SST39SF020)"},
    {31, 0xBF, 0xD6, true, 256, 4 * KB, "SST(SST39VF020)"},
    {32, 0xDA, 0x0B, true, 256, 128 * KB, "WIBOND(W49F002U)"},
    {33, 0xDA, 0x45, false, 256, 128, "WINBOND(W29C020CP)"},
    {34, 0xDA, 0xB5, true, 256, 4 * KB, "WINBOND(W39L020)"},
    {35, 0x01, 0x20, true, 128, 16 * KB, "AMD(AM29F010)/NEX(NX29F010)"},
    {36, 0x01, 0xED, true, 128, 4 * KB, "AMD(AM29LV001BT)"},
    {37, 0x01, 0x6D, true, 128, 4 * KB, "AMD(AM29LV001BB)"},
    {38, 0x9D, 0x1C, true, 128, 4 * KB, "PMC(PM39LV010R)"},
    {39, 0x37, 0xA1, true, 128, 4 * KB, "AMIC(A29001/290011)"},
    {40, 0x37, 0x4C, true, 128, 4 * KB, "AMIC(A29001/290011U)"},
    {41, 0x1F, 0xD5, false, 128, 128, "ATMEL(AT29C010A)"},
    {42, 0x1F, 0x05, true, 128, 8 * KB, "ATMEL(AT49F001N)"},
    {43, 0x1F, 0x04, true, 128, 8 * KB, "ATMEL(AT49F001NT)"},
    {44, 0x40, 0x01, true, 128, 512, "MOSEL(V29C51001T)/SYNCMOS((F29C51001T)"},
    {45, 0x40, 0xA1, true, 128, 512, "MOSEL(V29C51001B)/SYNCMOS((F29C51001B)"},
    {46, 0xC2, 0x18, true, 128, 4 * KB, "MXIC(MX29F001T)"},
    {47, 0xC2, 0x19, true, 128, 4 * KB, "MXIC(MX29F001B)"},
    {48, 0xBF, 0x01, true, 128, 4 * KB, "SST(SST27SF010)"},
    {49, 0xBF, 0x07, false, 128, 128, "SST(SST29EE010)"},
    {50, 0xBF, 0xD5, true, 128, 4 * KB, "SST(SST39VF010)"},
    {51, 0xBF, 0xB5, true, 128, 4 * KB, "SST(SST39SF010)"},
    {52, 0x7F, 0xA0, true, 128, 512, "IMT(IM29001T)"},
    {53, 0x7F, 0xA3, true, 128, 512, "IMT(IM29001B)"},
    {54, 0xDA, 0xC1, false, 128, 128, "WINBOND(W29C011A)"},
    {55, 0xDA, 0x06, false, 128, 128, "WINBOND(W29EE011P)"},
    {56, 0xDA, 0xA1, true, 128, 4 * KB, "WINBOND(W39F010)"},
    {57, 0x20, 0x20, true, 128, 16 * KB, "ST (M29F010B)"},
    {58, 0x1F, 0x03, true, 64, 64 * KB, "ATMEL(AT49F512)"},
    {59, 0x1F, 0x5D, false, 64, 128, "ATMEL(AT29C512)"},
    {60, 0x1F, 0x3D, false, 64, 128, "ATMEL(AT29LV512)"},
    {61, 0xC2, 0x17, true, 64, 4 * KB, "MXIC(MX29F512T)"},
    {62, 0xBF, 0x5D, false, 64, 128, "SST(SST29EE512)"},
    {63, 0xBF, 0xB4, true, 64, 4 * KB, "SST(SST39SF512)"},
    {64, 0xBF, 0xD4, true, 64, 4 * KB, "SST(SST39VF512)"},
    {65, 0xDA, 0xC8, false, 64, 128, "WINBOND(W29C512A/W29EE512)"},
    {66, 0xFF, 0xFF, false, 512, 0, "Unknown Flash Memory"},
}};

}  // namespace km7::test
