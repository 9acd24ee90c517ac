/*
 * Carries the program's port cycles to the x86 in and out instructions. Each cycle goes through
 * Access, which checks the port against the run's ranges and, until access is granted, reads the
 * kernel's port table and then asks for every range. A failure on that path queues its message as
 * an exit notice and ends the process before the cycle's instruction is reached. The machine's
 * side sits behind a table of function pointers, so the same checks run with other instructions.
 */
#include "platform/x86_port_bus.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/exit.hpp"
#include "platform/pci_ide.hpp"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#if __has_include(<sys/io.h>)
#include <sys/io.h>
#define KM7_PORT_INSTRUCTIONS 1
#endif
#endif

namespace km7 {
namespace {

#ifdef KM7_PORT_INSTRUCTIONS
BYTE NativeInByte(WORD port) { return inb(port); }
// outb and outw take the value first and the port second, the reverse of this bus.
void NativeOutByte(WORD port, BYTE value) { outb(value, port); }
WORD NativeInWord(WORD port) { return inw(port); }
void NativeOutWord(WORD port, WORD value) { outw(value, port); }

bool NativeReadPortTable(std::string* table) {
    std::optional<std::string> text = ReadPortTable("/");
    *table = text.value_or("");
    // An empty table still counts as read; only a failed read gives false, which ends the run.
    return text.has_value();
}

// Filled by position: the order must follow the fields of PortInstructions.
constexpr PortInstructions kNativeInstructions{ioperm,       NativeInByte,  NativeOutByte,
                                               NativeInWord, NativeOutWord, NativeReadPortTable};
#endif

std::string Cause(int error) {
    switch (error) {
        case EPERM:
            return "the kernel refused them: km7 is not running as root (it needs the "
                   "CAP_SYS_RAWIO capability)";
        case ENOSYS:
            return "this kernel does not offer ioperm";
        default:
            return std::string("the kernel refused them: ") + std::strerror(error);
    }
}

[[noreturn]] void EndWithoutPortAccess(std::string message) {
    // Printed at exit, after the terminal is back to normal.
    AddExitNotice(std::move(message));
    ProgramExit(kNoPortAccessStatus);
}

}  // namespace

// The control port is a range of its own because it does not follow the eight task-file ports.
std::array<PortRange, 2> IdePortRangesFor(ChannelPorts ports) {
    return {PortRange{ports.wCmd, 8}, PortRange{ports.wCtl, 1}};
}

std::vector<PortRange> IdePortRangesFor(std::span<const IdeChannel> channels) {
    std::vector<PortRange> ranges;
    for (const IdeChannel& channel : channels) {
        const std::array<PortRange, 2> own = IdePortRangesFor(channel.ports);
        ranges.insert(ranges.end(), own.begin(), own.end());
    }
    return ranges;
}

const PortInstructions* NativePortInstructions() {
#ifdef KM7_PORT_INSTRUCTIONS
    return &kNativeInstructions;
#else
    return nullptr;
#endif
}

// A null table is answered first, and `error` is then not looked at; with a table, the cause comes
// from the errno value.
std::string NoPortAccessMessage(const PortInstructions* instructions, int error) {
    if (instructions == nullptr) {
        return "km7: no access to the IDE ports: this build has no port instructions; km7 "
               "reaches a real drive on x86 Linux only.\n"
               "km7: nothing was written to any port. Run the update on an x86 PC under Linux; "
               "km7-sim runs it against a simulated drive anywhere.\n";
    }
    return "km7: no access to the IDE ports: " + Cause(error) +
           ".\n"
           "km7: nothing was written to any port. Run km7 as root, and make sure no kernel "
           "driver owns the drive's IDE channel (such as the pata or ide driver; see "
           "docs/hardware.md).\n";
}

bool X86PortBus::InRanges(WORD port) const {
    for (const PortRange& range : ranges_) {
        // The first test keeps the difference from going below zero. With a range of 8 from 1F0,
        // port 1F7 gives 7 and is inside, 1F8 gives 8 and is outside.
        if (port >= range.first && port - range.first < range.count) {
            return true;
        }
    }
    return false;
}

// Returns only when the table was read and shows no claim on the run's ranges. An unreadable table
// ends the run as well, since a claim could then go unseen.
void X86PortBus::RefuseAClaimedChannel() {
    std::string table;
    if (!instructions_->readPortTable(&table)) {
        EndWithoutPortAccess(
            "km7: cannot read /proc/ioports, so km7 cannot tell whether a kernel driver owns "
            "the IDE channel.\n"
            "km7: nothing was written to any port. Mount /proc (mount -t proc proc /proc) and "
            "run km7 again; see docs/hardware.md.\n");
    }
    if (std::optional<PortClaim> claim = FindPortClaim(table, ranges_)) {
        // Queued before onClaimed_ is called, because that function ends the program.
        AddExitNotice(ClaimedChannelMessage(*claim));
        onClaimed_();
        ProgramExit(kNoPortAccessStatus);  // in case it came back
    }
}

const PortInstructions& X86PortBus::Access(WORD port) {
    // Checked on every cycle, even after the grant, so a wrong port number stops the run instead
    // of reaching other hardware.
    if (!InRanges(port)) {
        std::fprintf(stderr, "km7: port %04X is outside the ports of this run: cycle refused\n",
                     port);
        std::abort();
    }
    if (granted_) {
        return *instructions_;
    }
    // Must come before the port table is read, which already goes through `instructions_`.
    if (instructions_ == nullptr) {
        EndWithoutPortAccess(NoPortAccessMessage(nullptr, 0));
    }
    RefuseAClaimedChannel();
    for (const PortRange& range : ranges_) {
        // The process ends at once on a refusal, and the kernel takes back what it granted.
        if (instructions_->requestAccess(range.first, range.count, 1) != 0) {
            EndWithoutPortAccess(NoPortAccessMessage(instructions_, errno));
        }
    }
    // Set only after the last range is granted; from here on a cycle costs the range check and
    // this flag.
    granted_ = true;
    return *instructions_;
}

BYTE X86PortBus::ReadByte(WORD port) { return Access(port).inByte(port); }
void X86PortBus::WriteByte(WORD port, BYTE value) { Access(port).outByte(port, value); }
WORD X86PortBus::ReadWord(WORD port) { return Access(port).inWord(port); }
void X86PortBus::WriteWord(WORD port, WORD value) { Access(port).outWord(port, value); }

}  // namespace km7
