// The channel that --channel CMD,CTL names: its text read, its ports checked against the IDE
// channels km7 knows on this PC, and the channel's names for the DRIVE on PORT cell. A typo
// must never reach another device's registers, so anything but an IDE channel is refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/ide_channel.hpp"

namespace km7 {

// The channel `text` names, with the names of its master and slave ("TERTIARY MASTER",
// "NATIVE D000 SLAVE"), when it is an ISA channel or a native channel of one of the PC's
// PCI IDE controllers (PcIdeControllers); otherwise false, with the reason in `refusal`,
// which points to km7 --channels. Reads no port.
bool fgChannelOfOption(std::string_view text, IdeChannel* channel, std::string* refusal);

}  // namespace km7
