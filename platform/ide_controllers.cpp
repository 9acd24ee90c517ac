/*
 * Holds one replaceable source of controllers and falls back to the PC's own tree when it is
 * empty.
 */
#include "platform/ide_controllers.hpp"

#include <utility>

namespace km7 {
namespace {

IdeControllerSource& InstalledSource() {
    // Built on first use, so installing works even during static initialisation.
    static IdeControllerSource source;
    return source;
}

}  // namespace

void InstallIdeControllerSource(IdeControllerSource source) {
    InstalledSource() = std::move(source);
}

std::vector<PciIdeController> PcIdeControllers() {
    const IdeControllerSource& source = InstalledSource();
    return source ? source() : ListPciIdeControllers("/");
}

}  // namespace km7
