// What `km7 --channels` prints: every IDE channel the kernel shows, with its ports, its mode,
// who holds it and the --channel text that reaches it. Read from sysfs and the kernel's port
// table under a root folder ("/" on the PC, a prepared tree in tests); no port is touched and
// no privilege is needed.
#pragma once

#include <string>

namespace km7 {

std::string ChannelListing(const std::string& root);

}  // namespace km7
