// The man pages of km7, km7-sim and km7-image, each from the texts its tool prints for --help.
#pragma once

#include <vector>

#include "tools/man/man_page.hpp"

namespace km7::mantool {

std::vector<PageSource> ToolPages();

}  // namespace km7::mantool
