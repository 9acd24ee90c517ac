// The IDE ports of a PC under x86 Linux. Access is asked for at the first port cycle and not
// before, so that the usage text needs no privileges; the kernel grants exactly the ports the
// run needs, with ioperm: one channel's task file and control port for a forced position, both
// channels for a scan. Before that, the kernel's port table is read: a channel that a driver
// holds is never asked for. When a driver holds it, when the kernel refuses, or when this
// build has no port instructions at all, not one cycle reaches a port: the program ends with
// status 254 and says why, once the terminal is back.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/ide_channel.hpp"
#include "platform/ioports.hpp"
#include "platform/ports.hpp"

namespace km7 {

// One channel's ports: its task file (eight ports from CMD) and its control port.
std::array<PortRange, 2> IdePortRangesFor(ChannelPorts ports);

// The ports a run needs: the task file and the control port of each of its channels, the
// forced position's alone or both legacy channels for a scan.
std::vector<PortRange> IdePortRangesFor(std::span<const IdeChannel> channels);

// The status when the ports cannot be had: the error exit's for "check the IDE port", which
// the message table checks.
inline constexpr int kNoPortAccessStatus = 254;

// The machine's side of the bus: the kernel's grant, the four port instructions, one
// instruction a call, and the kernel's port table. Exchangeable, so that tests never come near
// the real ports.
struct PortInstructions {
    // As ioperm(2): 0, or -1 with errno set.
    int (*requestAccess)(unsigned long first, unsigned long count, int turnOn);
    BYTE (*inByte)(WORD port);
    void (*outByte)(WORD port, BYTE value);
    WORD (*inWord)(WORD port);
    void (*outWord)(WORD port, WORD value);
    // The kernel's port table, as /proc/ioports gives it; false when it cannot be read.
    bool (*readPortTable)(std::string* table);
};

// ioperm and in/out from <sys/io.h>; null where this build has none (not x86 Linux).
const PortInstructions* NativePortInstructions();

// What the user reads when access was refused with `error` (an errno value), or, for a null
// `instructions`, when there are no port instructions: the cause and what to do about it.
std::string NoPortAccessMessage(const PortInstructions* instructions, int error);

class X86PortBus final : public PortBus {
public:
    // `onClaimed` ends the program when a driver holds one of `ranges` (the claim is already
    // told at exit); it must not return.
    X86PortBus(const PortInstructions* instructions, std::vector<PortRange> ranges,
               void (*onClaimed)())
        : instructions_(instructions), ranges_(std::move(ranges)), onClaimed_(onClaimed) {}

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;

private:
    // The instructions, once every range is granted; a port outside the ranges aborts.
    const PortInstructions& Access(WORD port);
    bool InRanges(WORD port) const;
    void RefuseAClaimedChannel();

    const PortInstructions* instructions_;
    const std::vector<PortRange> ranges_;
    void (*const onClaimed_)();
    bool granted_ = false;
};

}  // namespace km7
