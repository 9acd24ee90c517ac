// The journal's file: a text file of one line per event, opened so that a folder others may
// write cannot turn it against the root user running the program. A symbolic link is never
// followed, a FIFO never waited on, a missing file created new; the file is used only when the
// opened descriptor is a regular file owned by the running user.
#pragma once

#include <optional>
#include <string>

namespace km7 {

struct JournalOpen {
    int fd = -1;          // the open file, or -1
    std::string problem;  // why it cannot be used, as a phrase; empty for a missing file read
};

// For appending (and reading); creates the file (mode 0644, O_EXCL) when there is none, and
// then makes its folder entry durable; a last line without its line end is ended first.
JournalOpen OpenJournalForAppend(const std::string& path);
// For reading; a missing file or folder gives -1 and no problem.
JournalOpen OpenJournalForReading(const std::string& path);
// The whole file from its first byte; empty on a read error.
std::optional<std::string> ReadJournalText(int fd);
// One line and its line end at the file's end, on the disk before it returns.
bool AppendJournalLine(int fd, const std::string& line);

}  // namespace km7
