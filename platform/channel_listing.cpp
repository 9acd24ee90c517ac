/*
 * Builds the text of the channel list without printing it. ChannelListing reads the port table
 * once and hands that copy to each channel line, so the claims shown all come from one reading.
 * The two ISA channels come first, then both channels of each PCI IDE controller found under the
 * root, and fixed notes close the text. ChannelLine lays out the columns; a channel without known
 * ports gets a shorter line instead.
 */
#include "platform/channel_listing.hpp"

#include <optional>

#include "platform/hex_word.hpp"
#include "platform/ioports.hpp"
#include "platform/pci_ide.hpp"
#include "platform/x86_port_bus.hpp"

namespace km7 {
namespace {

// Indexed by channel number, 0 or 1, in step with kIsaChannels and a controller's channels.
constexpr const char* kChannelNames[] = {"primary", "secondary"};

std::string PortsText(ChannelPorts ports) {
    // The command block is eight ports, wCmd to wCmd + 7; the control port stands apart from it.
    return HexDigits(ports.wCmd) + "-" + HexDigits(ports.wCmd + 7u) + " and " +
           HexDigits(ports.wCtl);
}

// Who holds the channel's ports by the kernel's table.
std::string ClaimText(ChannelPorts ports, const std::optional<std::string>& table) {
    // Without a table nothing is known of the holder, so the channel must not be shown as free.
    if (!table) {
        return "claim unknown (no /proc/ioports)";
    }
    const std::optional<PortClaim> claim = FindPortClaim(*table, IdePortRangesFor(ports));
    return claim ? "claimed by " + claim->owner : "free";
}

// Adds blanks up to the width and then one more, so a text longer than its column still stands
// clear of the next; nothing is cut.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text + " ";
}

std::string ChannelLine(const char* name, const char* mode, ChannelPorts ports,
                        const std::optional<std::string>& table) {
    return "  " + Padded(name, 9) + Padded(mode, 6) + Padded(PortsText(ports), 18) +
           Padded(ClaimText(ports, table), 22) + "--channel " + ChannelOption(ports) + "\n";
}

std::string ControllerText(const PciIdeController& controller,
                           const std::optional<std::string>& table) {
    std::string text = "\nPCI IDE controller " + controller.address + ", vendor " +
                       HexDigits(controller.wVendor, 4) + " device " +
                       HexDigits(controller.wDevice, 4) + ", programming interface " +
                       HexDigits(controller.bProgIf, 2) + ", driver " +
                       (controller.driver.empty() ? "none" : controller.driver) + ":\n";
    for (int index = 0; index < 2; ++index) {
        const PciIdeChannel& channel = controller.channels[index];
        const char* mode = channel.fgNative ? "native" : "legacy";
        // Tested before ChannelLine, which would print ports and a --channel text that mean
        // nothing here.
        if (!channel.fgPortsKnown) {
            text += "  " + Padded(kChannelNames[index], 9) + Padded(mode, 6) +
                    "no I/O ports assigned: km7 cannot reach it\n";
            continue;
        }
        text += ChannelLine(kChannelNames[index], mode, channel.ports, table);
    }
    return text;
}

}  // namespace

std::string ChannelListing(const std::string& root) {
    const std::optional<std::string> table = ReadPortTable(root);
    std::string text =
        "IDE channels of this PC, read from sysfs and /proc/ioports (no port touched).\n"
        "\nLegacy channels, positions 1 to 4 without --channel:\n";
    for (int index = 0; index < 2; ++index) {
        text += ChannelLine(kChannelNames[index], "legacy", kIsaChannels[index], table);
    }
    for (const PciIdeController& controller : ListPciIdeControllers(root)) {
        text += ControllerText(controller, table);
    }
    text +=
        "\nISA channels at 1E8/3EE and 168/36E cannot be seen without touching their ports;\n"
        "where the PC has one: --channel 0x1E8,0x3EE or --channel 0x168,0x36E.\n"
        "With --channel, position 1 is the channel's master and 2 its slave. A channel that a\n"
        "driver claims must be freed first (docs/hardware.md).\n";
    return text;
}

}  // namespace km7
