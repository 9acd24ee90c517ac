// A built tool on a pseudo-terminal, as a user at a terminal runs it: the terminal is set as a
// shell leaves it (line by line, echo, signal keys on), and the tool runs in a session of its
// own with the terminal as its controlling terminal and as its standard input, output and
// error. The test reads what the tool writes there while it runs.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace km7::test {

class PtySession {
public:
    PtySession() = default;
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // A terminal of `columns` x `rows` cells; false when the machine has none to give.
    bool Open(int columns, int rows);
    // build/<tool> with `args` in `dir`, TERM set to `term` (unset when null); -1 when it
    // could not be started.
    pid_t Start(const std::string& tool, const std::vector<std::string>& args,
                const std::string& dir, const char* term);
    // Reads the terminal until `until` shows (true), or until the process has ended and all
    // it wrote is read (false, `*wstatus` set, also by any later call). After a minute the
    // process is killed.
    bool ReadUntil(pid_t pid, const std::string& until, int* wstatus);
    // Everything read so far.
    std::string& Output() { return output_; }
    // The terminal's own end, where keys are typed.
    int Master() const { return master_; }
    // The terminal's modes are those it had before the tool ran.
    ::testing::AssertionResult ModesAreBack() const;

private:
    int master_ = -1;
    std::string slaveName_;
    termios original_{};
    std::string output_;
    bool ended_ = false;  // the process started last has been waited for
    int status_ = 0;      // its wait status then
};

}  // namespace km7::test
