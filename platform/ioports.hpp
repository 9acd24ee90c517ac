// The kernel's table of I/O port reservations (/proc/ioports), read before km7 asks for any
// port: two masters on one channel can corrupt a disk on the same cable and wreck the flash.
// A PCI IDE controller's own reservation is listed under its PCI address and is no claim
// ("  0170-0177 : 0000:00:01.1"); neither is a bus window ("0000-0cf7 : PCI Bus 0000:00").
// Any other entry names whoever holds the ports, as a driver bound to the controller does one
// level deeper ("    0170-0177 : ata_piix").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.hpp"

namespace km7 {

struct PortRange {
    WORD first;
    WORD count;
};

struct PortClaim {
    WORD first;
    WORD last;
    std::string owner;       // the name the entry gives
    std::string controller;  // the PCI address of the entry it is nested in; empty if none
};

// The first entry of `table` that claims a port of `ranges`; empty when none does.
std::optional<PortClaim> FindPortClaim(std::string_view table, std::span<const PortRange> ranges);

// What the user reads when `claim` keeps km7 off the channel: the range, its owner, and how
// to free the channel.
std::string ClaimedChannelMessage(const PortClaim& claim);

}  // namespace km7
