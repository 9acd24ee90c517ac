/*
 * Builds chip commands from single byte writes on the bus, two unlock cycles and then the command
 * byte, and waits for an erase to end by watching the toggle bit.
 */
#include "flash/chip_commands.hpp"

#include "flash/chip_state.hpp"

namespace km7 {

namespace {

// The two unlock cycles that open every command, at the fixed JEDEC addresses (A16 = 0).
BYTE fgUnlock(FlashBus& bus) {
    static constexpr BYTE pbUData[2] = {0xAA, 0x55};
    static constexpr WORD pwUAddr[2] = {kCommandAddr, 0x2AAA};
    for (int i = 0; i < 2; ++i) {
        if (!bus.fgWriteByte(pwUAddr[i], pbUData[i])) {
            return 0;
        }
    }
    return 1;
}

}  // namespace

BYTE fgFlashCmd(FlashBus& bus, BYTE bCmd) { return fgFlashErsCmd(bus, kCommandAddr, bCmd); }

BYTE fgFlashErsCmd(FlashBus& bus, DWORD dAddr, BYTE bCmd) {
    // A failed unlock cycle ends the sequence, so the command byte is not sent after it.
    return fgUnlock(bus) && bus.fgWriteByte(dAddr, bCmd) ? 1 : 0;
}

BYTE fgWaitToggle(FlashBus& bus, ChipState& chip, std::uint64_t qwLimitMicros) {
    const std::uint64_t qwStart = NowMicros();
    BYTE bPrev = 0;
    // The second read overwrites the first and becomes the byte the toggle test compares with;
    // both count against the time limit.
    if (!bus.fgReadByte(0, &bPrev) || !bus.fgReadByte(0, &bPrev)) {
        return 0;
    }
    return fgToggleStops(&chip._fgChipStuck, bPrev, qwStart, qwLimitMicros,
                         [&bus](BYTE* pbData) { return bus.fgReadByte(0, pbData); });
}

}  // namespace km7
