// km7-sim --chip list against the program's own chip table: every row that --chip ROW builds,
// with what identification would make of its IDs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "flash/chip_table.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

// "4 KB sectors", "512 B sectors", "256 B pages", from the table's dSecSize.
std::string BlockText(const strucManuInfo& row) {
    const char* unit = row.eWrt == WRT_ATMEL ? "pages" : "sectors";
    return row.dSecSize >= 1024 ? std::to_string(row.dSecSize / 1024) + " KB " + unit
                                : std::to_string(row.dSecSize) + " B " + unit;
}

// The row that identification takes for the IDs of `row`: the first one that has them.
int TakenFor(int row) {
    int taken = 0;
    while (_rManuInfo[taken].bManuId != _rManuInfo[row].bManuId ||
           _rManuInfo[taken].bDevId != _rManuInfo[row].bDevId) {
        ++taken;
    }
    return taken;
}

// Where the heading's last two columns begin.
constexpr std::size_t kBlockColumn = 35;
constexpr std::size_t kNameColumn = 51;

TEST(Km7SimChipList, ShowsEveryRowOfTheProgramsChipTable) {
    ToolRun run = RunTool("km7-sim", {"--chip", "list"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kChipRows) + 1) << run.out;  // a heading
    EXPECT_EQ(lines[0], "row  IDs    write method  size     sector/page     name");
    for (int row = 0; row < kChipRows; ++row) {
        const std::string& line = lines[static_cast<std::size_t>(row) + 1];
        const strucManuInfo& expected = _rManuInfo[row];
        int shownRow = -1;
        unsigned manufacturer = 0;
        unsigned device = 0;
        int consumed = 0;
        ASSERT_EQ(
            std::sscanf(line.c_str(), "%d %x:%x %n", &shownRow, &manufacturer, &device, &consumed),
            3)
            << line;
        EXPECT_EQ(shownRow, row);
        EXPECT_EQ(manufacturer, expected.bManuId) << line;
        EXPECT_EQ(device, expected.bDevId) << line;
        std::string rest = line.substr(static_cast<std::size_t>(consumed));
        const std::string method = expected.eWrt == WRT_ATMEL ? "page write" : "byte program";
        EXPECT_EQ(rest.rfind(method, 0), 0u) << line;
        // Appended, not added to a literal: GCC 12 warns falsely on `"x" + std::string` here.
        std::string size = " ";
        size.append(std::to_string(expected.dSize / 1024)).append(" KB  ");
        EXPECT_NE(rest.find(size), std::string::npos) << line;
        EXPECT_NE(rest.find("  " + BlockText(expected) + " "), std::string::npos) << line;
        const std::string redirect = "  (these IDs: row " + std::to_string(TakenFor(row)) +
                                     "'s too, told apart by the chip's halves)";
        const bool redirected = TakenFor(row) != row;
        const std::string ending =
            std::string("  ") + expected.pcFlashStr + (redirected ? redirect : std::string());
        ASSERT_GE(line.size(), ending.size()) << line;
        EXPECT_EQ(line.substr(line.size() - ending.size()), ending) << line;
        // Under the heading: the sector/page column at 35, as wide as "128 KB sectors", and
        // the name at 51, on every row.
        EXPECT_EQ(line.substr(kBlockColumn, BlockText(expected).size() + 1),
                  BlockText(expected) + " ")
            << line;
        EXPECT_EQ(line.substr(kNameColumn - 2, std::strlen(expected.pcFlashStr) + 2),
                  std::string("  ") + expected.pcFlashStr)
            << line;
    }
    // The one pair of rows with the same IDs: identification takes row 5, and the program's
    // reads then tell the 256 KB chip of row 24 by its halves.
    EXPECT_NE(lines[25].find("(these IDs: row 5's too, told apart by the chip's halves)"),
              std::string::npos)
        << lines[25];
}

}  // namespace
}  // namespace km7::test
