// What km7-sim --help prints: the options, then every fault with what it does.
#pragma once

#include <string>

namespace km7::simtool {

std::string UsageText();

}  // namespace km7::simtool
