// The PC's PCI IDE controllers as the program sees them when it checks a --channel: from the
// kernel's sysfs on the PC, from whoever installed another source elsewhere (the simulator
// presents its own controller, tests a prepared tree).
#pragma once

#include <functional>
#include <vector>

#include "platform/pci_ide.hpp"

namespace km7 {

using IdeControllerSource = std::function<std::vector<PciIdeController>()>;

// An empty source puts back the PC's own: ListPciIdeControllers("/").
void InstallIdeControllerSource(IdeControllerSource source);

// The controllers of the installed source, read at each call.
std::vector<PciIdeController> PcIdeControllers();

}  // namespace km7
