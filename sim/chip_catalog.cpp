/*
 * Keeps the fixed table of simulated flash chips and turns a chip configuration into a single
 * description. The rows are built at compile time by two small helpers that fill in the fields
 * following from the others. DescribeChip is the way in from a configuration: it takes either a
 * row number, which it checks, or a pair of IDs, which it looks up with FirstRowWithIds. Nothing
 * here changes at run time, so references to rows stay valid for the whole run.
 */
#include "sim/chip_catalog.hpp"

#include <array>

namespace km7::sim {
namespace {

constexpr bool kByte = false;
constexpr bool kPage = true;
constexpr BYTE kSector = 0x30;
constexpr BYTE kBlock = 0x50;  // the two rows whose sector erase takes 0x50
constexpr BYTE kNone = 0x00;   // chip erase only

// Sizes are given in KB and stored in bytes: 512 becomes 0x80000. A page-write chip gets erase
// code 0 whatever eraseCode says, which keeps the rule that such chips have no sector erase. Size
// and block must be powers of two, because FlashChip turns both into address masks by subtracting
// 1.
constexpr ChipDescription Chip(BYTE manufacturer, BYTE device, bool page, DWORD sizeKb, DWORD block,
                               BYTE eraseCode = kSector) {
    return {manufacturer, device, page, sizeKb * 1024, block, page ? kNone : eraseCode, false};
}

// Sets the flag after Chip has built the row, so the other rows keep confirmsIds false without
// naming it.
constexpr ChipDescription ConfirmedChip(BYTE manufacturer, BYTE device, DWORD sizeKb, DWORD block) {
    ChipDescription chip = Chip(manufacturer, device, kByte, sizeKb, block);
    chip.confirmsIds = true;
    return chip;
}

// Typed from the chip table and the erase and programming rules, row by row.
constexpr std::array<ChipDescription, kChipRowCount> kRows{{
    Chip(0xBF, 0xD8, kByte, 1024, 0x10000, kBlock),  // 0
    Chip(0x37, 0x86, kByte, 512, 0x10000),
    Chip(0x1F, 0x13, kByte, 512, 0x4000),
    Chip(0x1C, 0x04, kByte, 512, 0x10000),
    Chip(0x7F, 0xAE, kByte, 512, 0x400),
    Chip(0x7F, 0xAF, kByte, 512, 0x400),  // 5
    Chip(0xC2, 0xB6, kByte, 512, 0x2000),
    Chip(0xC2, 0xB5, kByte, 512, 0x2000),
    Chip(0xC2, 0x4F, kByte, 512, 0x10000),
    Chip(0xC2, 0xA4, kByte, 512, 0x10000),
    Chip(0xBF, 0xD7, kByte, 512, 0x1000),  // 10
    Chip(0xBF, 0xB7, kByte, 512, 0x1000),
    Chip(0xBF, 0x87, kByte, 512, 0x1000),
    Chip(0xDA, 0x46, kPage, 512, 0x100),
    Chip(0x37, 0x8C, kByte, 256, 0x2000),
    Chip(0x37, 0x0D, kByte, 256, 0x2000),  // 15
    Chip(0x1F, 0x07, kByte, 256, 0x2000),
    Chip(0x1F, 0x08, kByte, 256, 0x2000),
    ConfirmedChip(0x8C, 0x00, 256, 0x2000),
    Chip(0x1C, 0x92, kByte, 256, 0x2000),
    Chip(0x1C, 0x97, kByte, 256, 0x2000),  // 20
    Chip(0xAD, 0xB0, kByte, 256, 0x10000),
    Chip(0x7F, 0xA1, kByte, 256, 0x200),
    Chip(0x7F, 0xA2, kByte, 256, 0x200),
    Chip(0x7F, 0xAF, kByte, 256, 0x200),
    Chip(0x40, 0x02, kByte, 256, 0x200),  // 25
    Chip(0x40, 0xA2, kByte, 256, 0x200),
    Chip(0xC2, 0xB0, kByte, 256, 0x2000),
    Chip(0xC2, 0x34, kByte, 256, 0x2000),
    Chip(0x9D, 0x1D, kByte, 256, 0x20000),
    Chip(0xBF, 0xB6, kByte, 256, 0x1000),  // 30
    Chip(0xBF, 0xD6, kByte, 256, 0x1000),
    Chip(0xDA, 0x0B, kByte, 256, 0x20000, kNone),
    Chip(0xDA, 0x45, kPage, 256, 0x80),
    Chip(0xDA, 0xB5, kByte, 256, 0x1000),
    Chip(0x01, 0x20, kByte, 128, 0x4000),  // 35
    Chip(0x01, 0xED, kByte, 128, 0x1000),
    Chip(0x01, 0x6D, kByte, 128, 0x1000),
    Chip(0x9D, 0x1C, kByte, 128, 0x1000),
    Chip(0x37, 0xA1, kByte, 128, 0x1000),
    Chip(0x37, 0x4C, kByte, 128, 0x1000),  // 40
    Chip(0x1F, 0xD5, kPage, 128, 0x80),
    Chip(0x1F, 0x05, kByte, 128, 0x2000, kNone),
    Chip(0x1F, 0x04, kByte, 128, 0x2000, kNone),
    Chip(0x40, 0x01, kByte, 128, 0x200),
    Chip(0x40, 0xA1, kByte, 128, 0x200),  // 45
    Chip(0xC2, 0x18, kByte, 128, 0x1000),
    Chip(0xC2, 0x19, kByte, 128, 0x1000),
    Chip(0xBF, 0x01, kByte, 128, 0x1000),
    Chip(0xBF, 0x07, kPage, 128, 0x80),
    Chip(0xBF, 0xD5, kByte, 128, 0x1000),  // 50
    Chip(0xBF, 0xB5, kByte, 128, 0x1000),
    Chip(0x7F, 0xA0, kByte, 128, 0x200),
    Chip(0x7F, 0xA3, kByte, 128, 0x200),
    Chip(0xDA, 0xC1, kPage, 128, 0x80),
    Chip(0xDA, 0x06, kPage, 128, 0x80),  // 55
    Chip(0xDA, 0xA1, kByte, 128, 0x1000, kBlock),
    Chip(0x20, 0x20, kByte, 128, 0x4000),
    Chip(0x1F, 0x03, kByte, 64, 0x10000),
    Chip(0x1F, 0x5D, kPage, 64, 0x80),
    Chip(0x1F, 0x3D, kPage, 64, 0x80),  // 60
    Chip(0xC2, 0x17, kByte, 64, 0x1000),
    Chip(0xBF, 0x5D, kPage, 64, 0x80),
    Chip(0xBF, 0xB4, kByte, 64, 0x1000),
    Chip(0xBF, 0xD4, kByte, 64, 0x1000),
    Chip(0xDA, 0xC8, kPage, 64, 0x80),  // 65
}};

}  // namespace

// Does no range check: the callers here test the row against kChipRowCount before they use the
// result.
const ChipDescription& ChipRow(int row) { return kRows[static_cast<std::size_t>(row)]; }

// A linear search, so table order decides between rows that share IDs. 0x7F/0xAF stands in rows 5
// (512 KB) and 24 (256 KB), and the search returns 5; row 24 can be chosen only by its number.
int FirstRowWithIds(BYTE manufacturer, BYTE device) {
    int row = 0;
    while (row < kChipRowCount &&
           (ChipRow(row).manufacturer != manufacturer || ChipRow(row).device != device)) {
        ++row;
    }
    return row;
}

// IDs take precedence: when they are set, config.row is not looked at, not even for its range.
// With IDs the result is never empty.
std::optional<ChipDescription> DescribeChip(const ChipConfig& config) {
    if (!config.ids) {
        if (config.row < 0 || config.row >= kChipRowCount) {
            return std::nullopt;
        }
        return ChipRow(config.row);
    }
    const auto [manufacturer, device] = *config.ids;
    const int row = FirstRowWithIds(manufacturer, device);
    if (row < kChipRowCount) {
        return ChipRow(row);
    }
    // The unknown chip keeps the requested IDs and gets 64 KB sectors with the default erase code
    // 0x30.
    return Chip(manufacturer, device, kByte, 512, 0x10000);
}

}  // namespace km7::sim
