/*
 * Supplies the expected register cycles as text and the ready drive the bus tests run against.
 * Larger sequences are joined from smaller ones, a command from three writes and a write from
 * address, status and strobe steps. Set-up puts the test's bus and clock in place of the installed
 * ones, and tear-down puts those back.
 */
#include "tests/flash/flash_bus_fixture.hpp"

#include <cstdio>

#include "flash/chip_table.hpp"
#include "image/banks.hpp"
#include "platform/console.hpp"

namespace km7::test {
namespace {

std::string Cycle(const char* kind, WORD offset, BYTE value) {
    char line[24];
    // Traces are compared as text, so port and value must be formatted exactly as RecordingBus
    // writes them.
    std::snprintf(line, sizeof line, "%s %X %02X", kind, 0x1F0 + offset, value);
    return line;
}

BYTE A16(DWORD dAddr) { return (dAddr & 0x10000) != 0 ? 0x80 : 0x00; }

}  // namespace

std::string Out(WORD offset, BYTE value) { return Cycle("W8", offset, value); }
std::string In(WORD offset, BYTE value) { return Cycle("R8", offset, value); }

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Lines AddressCycles(DWORD dAddr) {
    return {Out(2, 0x15 | A16(dAddr)), Out(5, (dAddr >> 8) & 0xFF), Out(4, dAddr & 0xFF)};
}

Lines ReadyCycles() { return {In(7, 0x70)}; }

Lines ReadCycles(DWORD dAddr, BYTE value) {
    const BYTE a16 = A16(dAddr);
    return AddressCycles(dAddr) + ReadyCycles() +
           Lines{Out(2, 0x20 | a16), Out(2, 0x08 | a16), In(3, value)};
}

Lines WriteCycles(DWORD dAddr, BYTE value) {
    const BYTE a16 = A16(dAddr);
    return AddressCycles(dAddr) + ReadyCycles() +
           Lines{Out(3, value), Out(2, 0x60 | a16), Out(2, 0x42 | a16), Out(2, 0x01 | a16)};
}

Lines CommandCycles(BYTE bCmd) {
    return WriteCycles(0x5555, 0xAA) + WriteCycles(0x2AAA, 0x55) + WriteCycles(0x5555, bCmd);
}

Lines PollCycles(BYTE bA16, BYTE value) {
    return {Out(2, 0x05 | bA16), Out(2, 0x08 | bA16), In(3, value)};
}

void FlashBusTest::SetUp() {
    ResetConsole();
    image_._ppbWBuf[0] = bank0.data();
    // flashByte is looked up at each read, so a test can change it after set-up.
    bus.SetResponder([this](WORD port, bool) -> WORD {
        if (port == 0x1F7) {
            return 0x70;
        }
        return port == 0x1F3 ? flashByte : 0xFF;
    });
    previousBus_ = InstallPortBus(&bus);
    previousClock_ = InstallClock(&clock);
    bus.RecordDelays(clock);
}

void FlashBusTest::TearDown() {
    // The bus and clock are members of the fixture, so they must not stay installed once it is
    // destroyed.
    InstallPortBus(previousBus_);
    InstallClock(previousClock_);
}

}  // namespace km7::test
