#include "platform/ports.hpp"

#include <cstdio>
#include <cstdlib>

namespace km7 {
namespace {

PortBus* installedBus = nullptr;

PortBus& Bus() {
    if (installedBus == nullptr) {
        std::fputs("km7: port cycle with no port bus installed\n", stderr);
        std::abort();
    }
    return *installedBus;
}

}  // namespace

PortBus* InstallPortBus(PortBus* bus) {
    PortBus* previous = installedBus;
    installedBus = bus;
    return previous;
}

PortBus* InstalledPortBus() { return installedBus; }

BYTE inportb(WORD port) { return Bus().ReadByte(port); }
void outportb(WORD port, BYTE value) { Bus().WriteByte(port, value); }
WORD inport(WORD port) { return Bus().ReadWord(port); }
void outport(WORD port, WORD value) { Bus().WriteWord(port, value); }

}  // namespace km7
