/*
 * Turns a leading --channel of the program's arguments into one simulated machine: the simulator's
 * channel map and the PCI IDE controllers presented to the program. Both come from a single parse
 * of the ports, so they agree. Every path installs a controller source, even if its list is empty.
 */
#include "tools/km7_sim/simulated_pc.hpp"

#include <algorithm>
#include <iterator>

#include "platform/ide_controllers.hpp"
#include "ui/command_line.hpp"

namespace km7::simtool {
namespace {

constexpr WORD kLowestPciPort = 0x400;  // below: the ports of the PC's own devices
constexpr BYTE kBothChannelsNative = 0x85;

bool fgIsaPair(ChannelPorts ports) {
    return std::find(std::begin(kIsaChannels), std::end(kIsaChannels), ports) !=
           std::end(kIsaChannels);
}

}  // namespace

std::vector<PciIdeController> ControllersFor(ChannelPorts ports) {
    // For 0xC000,0xC012 the remainders are 0 and 2, so the pair passes; 0x1F0,0x3F6 already fails
    // the lower bound.
    const bool fgBarPair = ports.wCmd >= kLowestPciPort && ports.wCtl >= kLowestPciPort &&
                           ports.wCmd % 8 == 0 && ports.wCtl % 4 == 2;
    if (fgIsaPair(ports) || !fgBarPair) {
        return {};
    }
    PciIdeController controller;
    controller.address = "0000:00:0c.0";
    controller.wVendor = 0x1095;
    controller.wDevice = 0x0680;
    controller.bProgIf = kBothChannelsNative;
    controller.channels[0] = {true, ports, true};
    controller.channels[1] = {true, {}, false};  // its BARs unassigned
    return {controller};
}

void SimulateThePc(const std::vector<std::string>& programArgs, sim::SimConfig* config) {
    std::optional<ChannelPorts> ports;
    if (programArgs.size() > 2) {
        const ProgramOption* pOption = pProgramOption(programArgs[1].c_str());
        if (pOption != nullptr && pOption->eKind == OPT_CHANNEL) {
            ports = ParseChannelOption(programArgs[2]);
        }
    }
    if (!ports) {
        InstallIdeControllerSource([] { return std::vector<PciIdeController>{}; });
        return;
    }
    config->channelMap = sim::OneChannelAt(*ports);
    // The closure owns its list, so the source stays usable after this function has returned.
    InstallIdeControllerSource([controllers = ControllersFor(*ports)] { return controllers; });
}

}  // namespace km7::simtool
