// One line of the journal: an event word, then fields KEY=VALUE separated by blanks; a value
// with a blank, a quote or a backslash in it is written in double quotes, \" and \\ inside.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace km7 {

struct JournalLine {
    std::string event;
    std::vector<std::pair<std::string, std::string>> fields;  // in the order written

    // The value of `key`, empty when the line has none.
    std::string Field(const std::string& key) const;
};

std::string FormatJournalLine(const JournalLine& line);
// A line cut short (a power cut while it was written) gives the fields found before the cut.
JournalLine ParseJournalLine(const std::string& text);

}  // namespace km7
