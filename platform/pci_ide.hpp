// The IDE channels of a PC as its kernel shows them, read without a single port cycle: the
// PCI IDE controllers (class 0x0101) under /sys/bus/pci/devices, each channel's mode from the
// programming-interface bits, its ports from the BARs of a native channel, and the driver
// bound to it. Everything is read under a root folder ("/" on the PC), so that tests feed
// prepared trees.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ide_channel.hpp"
#include "platform/types.hpp"

namespace km7 {

struct PciIdeChannel {
    bool fgNative;       // native mode: the ports of BAR0/BAR1 (or BAR2/BAR3)
    ChannelPorts ports;  // a legacy channel's are the ISA primary's or secondary's
    bool fgPortsKnown;   // false: a native channel whose BARs name no I/O ports
};

struct PciIdeController {
    std::string address;  // "0000:00:01.1"
    WORD wVendor;
    WORD wDevice;
    BYTE bProgIf;
    std::string driver;         // the driver bound to it; empty for none
    PciIdeChannel channels[2];  // primary, secondary
};

// Every PCI IDE controller under `root`, in the order of their addresses. Devices of any
// other class are left out; a folder without sysfs gives none.
std::vector<PciIdeController> ListPciIdeControllers(const std::string& root);

// The kernel's port table under `root` (proc/ioports); empty when it cannot be read.
std::optional<std::string> ReadPortTable(const std::string& root);

// Whether `ports` is a channel that km7 knows to be IDE: one of the ISA channels, or a native
// channel of one of `controllers`.
bool IsKnownIdeChannel(ChannelPorts ports, const std::vector<PciIdeController>& controllers);

// "0x1F0,0x3F6": the text of --channel for `ports`.
std::string ChannelOption(ChannelPorts ports);

// CMD,CTL in hex, each with or without 0x; empty for any other text.
std::optional<ChannelPorts> ParseChannelOption(std::string_view text);

}  // namespace km7
