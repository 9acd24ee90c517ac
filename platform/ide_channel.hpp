// An IDE channel as a value: its command block, its control port and its name, and the drive
// positions on it. The legacy channels' ports are written here and nowhere else.
#pragma once

#include "platform/types.hpp"

namespace km7 {

// An IDE channel's two port addresses: the command block (eight task-file registers from
// its base) and the control register (alternate status when read, device control when
// written).
struct ChannelPorts {
    WORD wCmd;
    WORD wCtl;
    friend bool operator==(const ChannelPorts&, const ChannelPorts&) = default;
};

// The ISA channels, at the ports every PC and ISA card wires them to: primary, secondary,
// tertiary and quaternary.
inline constexpr ChannelPorts kIsaChannels[] = {
    {0x1F0, 0x3F6},
    {0x170, 0x376},
    {0x1E8, 0x3EE},
    {0x168, 0x36E},
};

struct IdeChannel {
    ChannelPorts ports;
    const char* pcMasterName;  // the DRIVE on PORT cell's text for the channel's master
    const char* pcSlaveName;   // and for its slave

    // The port of the task-file register at wOffset from the command block's base.
    WORD Reg(WORD wOffset) const { return static_cast<WORD>(ports.wCmd + wOffset); }
    // Alternate status when read; device control when written.
    WORD Control() const { return ports.wCtl; }
};

// The two channels the positions 1 to 4 name, primary first.
inline constexpr IdeChannel kLegacyChannels[] = {
    {kIsaChannels[0], "PRIMARY MASTER", "PRIMARY SLAVE"},
    {kIsaChannels[1], "SECONDARY MASTER", "SECONDARY SLAVE"},
};

// The drive select written to the drive/head register.
inline constexpr BYTE kSelectMaster = 0xA0;
inline constexpr BYTE kSelectSlave = 0xB0;

// Where a drive sits: a channel and the device on it.
struct DrivePosition {
    IdeChannel channel;
    BYTE _bMSSel;  // kSelectMaster or kSelectSlave

    const char* pcName() const {
        return _bMSSel == kSelectSlave ? channel.pcSlaveName : channel.pcMasterName;
    }
};

// Positions 1 to 4 of the command line and of discovery, in their order.
inline constexpr DrivePosition kLegacyPositions[] = {
    {kLegacyChannels[0], kSelectMaster},
    {kLegacyChannels[0], kSelectSlave},
    {kLegacyChannels[1], kSelectMaster},
    {kLegacyChannels[1], kSelectSlave},
};

}  // namespace km7
