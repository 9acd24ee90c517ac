// The PC that km7-sim simulates, as the program sees it when it checks a --channel: the
// simulated channel sits at the ports of --channel, and for a pair that a PCI BIOS could have
// given a native channel the PC has a PCI IDE controller in native mode there. The host's own
// sysfs is never read.
#pragma once

#include <string>
#include <vector>

#include "platform/pci_ide.hpp"
#include "sim/simulator.hpp"

namespace km7::simtool {

// The controller presented for --channel CMD,CTL: native on its primary channel, at CMD and
// at CTL - 2 (the control BAR), no driver bound. None for an ISA pair, and none for ports a
// PCI BIOS never gives a native channel (below 0x400, a CMD not on an 8-port boundary, a CTL
// not 2 above a 4-port boundary), so that the program refuses them as on a PC.
std::vector<PciIdeController> ControllersFor(ChannelPorts ports);

// From the program's command line (program name first): a leading --channel with two ports
// puts the simulated channel there, alone, and presents the PC's controllers for it; without
// one the channels stay at the legacy ports and the PC has no PCI IDE controller.
void SimulateThePc(const std::vector<std::string>& programArgs, sim::SimConfig* config);

}  // namespace km7::simtool
