/*
 * Builds the chip table as text, one line for each row of the simulator's catalog. Sizes, IDs and
 * write method come from the catalog and the name from the program's own table, both by the same
 * row number, so the two tables must keep the same order.
 */
#include "tools/km7_sim/chip_list.hpp"

#include <cstdio>

#include "flash/chip_table.hpp"
#include "sim/chip_catalog.hpp"

namespace km7::simtool {
namespace {

std::string BlockText(const sim::ChipDescription& chip) {
    char text[24];
    const char* unit = chip.pageWrite ? "pages" : "sectors";
    // From 1024 bytes up the size is given in whole KB: 1024 prints as 1 KB, 512 as 512 B.
    if (chip.blockSize >= 1024) {
        std::snprintf(text, sizeof text, "%u KB %s", chip.blockSize / 1024, unit);
    } else {
        std::snprintf(text, sizeof text, "%u B %s", chip.blockSize, unit);
    }
    return text;
}

}  // namespace

std::string ChipListText() {
    // The sector/page column is as wide as its widest text, "128 KB sectors".
    std::string text = "row  IDs    write method  size     sector/page     name\n";
    for (int row = 0; row < sim::kChipRowCount; ++row) {
        const sim::ChipDescription& chip = sim::ChipRow(row);
        char line[160];
        std::snprintf(line, sizeof line, "%3d  %02X:%02X  %-12s  %4u KB  %-14s  %s", row,
                      chip.manufacturer, chip.device,
                      chip.pageWrite ? "page write" : "byte program", chip.size / 1024,
                      BlockText(chip).c_str(), _rManuInfo[row].pcFlashStr);
        text += line;
        // The first row with a pair of IDs finds itself and gets no note; only later rows with the
        // same IDs do.
        if (const int taken = sim::FirstRowWithIds(chip.manufacturer, chip.device); taken != row) {
            text += "  (these IDs: row " + std::to_string(taken) +
                    "'s too, told apart by the chip's halves)";
        }
        text += '\n';
    }
    return text;
}

}  // namespace km7::simtool
