// The screen dump: the console model saved as UTF-8 text, for the tools and the tests that
// check a run by its final screen.
//
//   25 lines of exactly 80 characters   the cells' code-page-437 characters as Unicode
//   fg                                  then 25 lines of 80 hex digits, text colours 0-F
//   bg                                  then 25 lines of 80 hex digits, backgrounds 0-7
//   cursor COL ROW SHAPE                columns and rows from 1; SHAPE hidden or normal
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.hpp"

namespace km7 {

std::string FormatScreenDump(const ScreenModel& screen);
// False when the file cannot be written.
bool WriteScreenDump(const std::string& path, const ScreenModel& screen);

// The cells, the cursor and its shape; the current colours are not part of a dump and keep
// their start values. Empty, with `error` saying which line is wrong, for a malformed dump.
std::optional<ScreenModel> ParseScreenDump(std::string_view text, std::string* error);
std::optional<ScreenModel> ReadScreenDump(const std::string& path, std::string* error);

}  // namespace km7
