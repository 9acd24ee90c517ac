// km7-sim --chip list: the rows that --chip ROW builds, with the chip table's names, so that a
// user finds the row of the chip on the drive's board.
#pragma once

#include <string>

namespace km7::simtool {

// A heading, then one line a row: row, IDs, write method, size, sector or page size, name,
// and for IDs that an earlier row also has, the row the program takes for them.
std::string ChipListText();

}  // namespace km7::simtool
