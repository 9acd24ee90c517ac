#include "sim/port_routes.hpp"

#include <cstddef>

namespace km7::sim {

PortRoutes::PortRoutes(const ChannelMap& map) {
    // The first channel holding a port takes it, and within a channel the command block comes
    // before the control port: written last to first, so that each claim overwrites the ones
    // it comes before.
    for (int channel = map.count - 1; channel >= 0; --channel) {
        const ChannelPorts& ports = map.ports[static_cast<std::size_t>(channel)];
        const auto tag = static_cast<std::int8_t>(channel);
        targets_[ports.wCtl] = {tag, kAltStatus};
        for (int reg = kData; reg <= kCommand; ++reg) {
            const unsigned port = unsigned{ports.wCmd} + static_cast<unsigned>(reg);
            if (port < targets_.size()) {
                targets_[port] = {tag, static_cast<std::int8_t>(reg)};
            }
        }
    }
}

}  // namespace km7::sim
