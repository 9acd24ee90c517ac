// Runs build/km7, the tool for the real ports, only on paths that must never ask for them, and
// behind a tripwire: the kernel kills the process (SIGSYS) at its first ioperm or iopl, before
// it is carried out. A port instruction without either faults, so the process cannot reach a
// port however wrong the tool might be, and a tripped wire shows that it tried.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace km7::test {

struct RealToolRun {
    bool started = false;  // false: the tripwire (or the port table asked for) could not be set
    int status = -1;       // exit status; -1 when ended by a signal
    int signal = 0;        // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// In this process, from now on: the kernel kills it at any of these system calls (and at any
// call of another ABI). False when the kernel takes no such filter.
bool InstallTripwire(std::initializer_list<long> calls);

// build/km7 with these arguments, behind a tripwire on ioperm and iopl; standard input empty, the
// environment as given (and nothing else: no KM7_GUARD unless `environment` holds one). With a
// `portTable`, the process sees that text as /proc/ioports: it runs in a user and mount
// namespace of its own, with the text bound over the file there; with `pciDevices`, a prepared
// tree's folder of PCI devices is bound over /sys/bus/pci/devices the same way. `unprivileged`
// runs it as the user nobody when the test runs as root, from a copy of build/km7 in a folder
// that user enters.
struct RealToolSetup {
    std::optional<std::string> portTable;
    std::optional<std::string> pciDevices = std::nullopt;
    bool unprivileged = false;
};
RealToolRun RunRealToolBehindTripwire(const std::vector<std::string>& args,
                                      const std::vector<std::string>& environment,
                                      const RealToolSetup& setup = {});

}  // namespace km7::test
