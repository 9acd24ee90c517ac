/*
 * Records protocol violations under the number of the current port cycle and formats numbers in
 * hex for their texts.
 */
#include "sim/sim_context.hpp"

#include <cstdio>

namespace km7::sim {

void SimContext::Violate(std::string reason) { violations.push_back({cycle, std::move(reason)}); }

void SimContext::Violate(const char* reason) { Violate(std::string(reason)); }

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

}  // namespace km7::sim
