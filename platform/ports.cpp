/*
 * Holds the one pointer through which the port functions reach the bus, and swaps null for the
 * aborting bus on the way in and back on the way out.
 */
#include "platform/ports.hpp"

#include <cstdio>
#include <cstdlib>

namespace km7 {
namespace {

// Stands in while no bus is installed: any cycle is a programming error.
class UnpluggedBus final : public PortBus {
public:
    BYTE ReadByte(WORD) override { Abort(); }
    void WriteByte(WORD, BYTE) override { Abort(); }
    WORD ReadWord(WORD) override { Abort(); }
    void WriteWord(WORD, WORD) override { Abort(); }

private:
    [[noreturn]] static void Abort() {
        std::fputs("km7: port cycle with no port bus installed\n", stderr);
        std::abort();
    }
};

constinit UnpluggedBus unplugged;

}  // namespace

// Constant initialization sets this before any constructor of a static object runs, so even a
// cycle made there finds a bus.
constinit PortBus* detail::portBus = &unplugged;

PortBus* InstallPortBus(PortBus* bus) {
    PortBus* previous = InstalledPortBus();
    detail::portBus = bus != nullptr ? bus : &unplugged;
    return previous;
}

PortBus* InstalledPortBus() { return detail::portBus == &unplugged ? nullptr : detail::portBus; }

}  // namespace km7
