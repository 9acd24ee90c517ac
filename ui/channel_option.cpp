#include "ui/channel_option.hpp"

#include <cstdio>
#include <iterator>
#include <set>

#include "platform/hex_word.hpp"
#include "platform/ide_controllers.hpp"
#include "platform/pci_ide.hpp"

namespace km7 {
namespace {

constexpr const char* kListHint =
    "km7 --channels lists this PC's IDE channels and the --channel text of each";

// The ISA channels' names, in the order of their ports.
constexpr const char* kIsaNames[] = {"PRIMARY", "SECONDARY", "TERTIARY", "QUATERNARY"};
static_assert(std::size(kIsaNames) == std::size(kIsaChannels));

// A name for the cell, kept for the whole process: the channel points to it.
const char* pcKeptName(const std::string& name) {
    static std::set<std::string> names;
    return names.insert(name).first->c_str();
}

// An ISA channel by its ordinal name; a native one by its command block, which is at most
// "NATIVE FFF0 MASTER", 18 characters: the cell from column 26 holds exactly that.
IdeChannel NamedChannel(ChannelPorts ports) {
    for (std::size_t i = 0; i < std::size(kIsaChannels); ++i) {
        if (kIsaChannels[i] == ports) {
            const std::string name = kIsaNames[i];
            return {ports, pcKeptName(name + " MASTER"), pcKeptName(name + " SLAVE")};
        }
    }
    char base[8];
    std::snprintf(base, sizeof base, "%04X", ports.wCmd);
    const std::string name = std::string("NATIVE ") + base;
    return {ports, pcKeptName(name + " MASTER"), pcKeptName(name + " SLAVE")};
}

}  // namespace

bool fgChannelOfOption(std::string_view text, IdeChannel* channel, std::string* refusal) {
    const std::string option = "--channel " + std::string(text);
    const std::optional<ChannelPorts> ports = ParseChannelOption(text);
    if (!ports) {
        *refusal = option +
                   ": a channel is its command block and its control port, CMD,CTL in hex, "
                   "such as 0x1E8,0x3EE; " +
                   kListHint;
        return false;
    }
    const WORD wLast = static_cast<WORD>(ports->wCmd + 7);
    if (ports->wCmd > 0xFFF8) {
        *refusal = option + ": the command block of eight ports from " + HexDigits(ports->wCmd) +
                   " runs past the last port, FFFF; " + kListHint;
        return false;
    }
    if (ports->wCtl >= ports->wCmd && ports->wCtl <= wLast) {
        *refusal = option + ": the control port " + HexDigits(ports->wCtl) +
                   " lies inside the command block " + HexDigits(ports->wCmd) + "-" +
                   HexDigits(wLast) + "; " + kListHint;
        return false;
    }
    if (!IsKnownIdeChannel(*ports, PcIdeControllers())) {
        *refusal = option + ": ports " + HexDigits(ports->wCmd) + "-" + HexDigits(wLast) + " and " +
                   HexDigits(ports->wCtl) +
                   " are no IDE channel that km7 knows on this PC: neither an ISA channel nor "
                   "a native channel of a PCI IDE controller, so not one port of another "
                   "device is touched; " +
                   kListHint;
        return false;
    }
    *channel = NamedChannel(*ports);
    return true;
}

}  // namespace km7
