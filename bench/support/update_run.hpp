// One whole update in-process, as km7 runs it against the simulated drive: the program's state
// back to its start values, a fresh simulator, the command line parsed by ParseCommandLine and
// the request run by RunRequest to its exit with the throwing exit handler, and a check that
// the run did what a user expects (status 0, no protocol violation, the chip holding the
// image).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace km7::bench {

struct UpdateCase {
    std::string name;  // image base name in the working directory, as typed: "FW512"
    bool binary = false;
    int chipRow = 10;
    std::size_t imageBytes = 0;       // the image's windows, 64 KB each
    std::vector<BYTE> expectedFlash;  // the chip's whole contents after a good update
};

struct UpdateOutcome {
    std::uint64_t portCycles = 0;
    std::uint64_t virtualMicros = 0;
    std::uint64_t delayMillis = 0;     // the sum of every delay() the program asked for
    std::uint64_t programs = 0;        // byte programs or page writes the chip completed
    std::uint64_t readBackCycles = 0;  // the read-back's port cycles, when counted
    std::string problem;               // empty for a good run
};

// The case for image NAME: its flash contents are NAME.KBN (a binary image holds exactly the
// bytes of its windows), padded with erased bytes to the size of the chip of `chipRow`.
UpdateCase LoadUpdateCase(const std::string& name, bool binary, int chipRow);

// One update on a fresh simulator. `countReadBack` puts a ReadBackCounter in front of it for
// readBackCycles, which costs a call a cycle: the timed runs leave it out.
UpdateOutcome RunUpdate(const UpdateCase& update, bool countReadBack = false);

}  // namespace km7::bench
