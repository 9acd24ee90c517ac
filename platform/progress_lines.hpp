// Progress as plain lines, for a terminal that cannot show the screen while the program runs:
// each step of a run (the drive found, the chip, every window's erase and write, every tenth
// of the percentage, the read-back) is one line "km7: <step>", written at once, so that a long
// update never looks dead. Off unless the front end turns it on; a call does nothing then.
#pragma once

namespace km7 {

// The lines go to `fd` from now on; -1 turns them off.
void SendProgressLinesTo(int fd);
// The tool's name, ": ", the formatted text and a line end.
void ProgressLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace km7
