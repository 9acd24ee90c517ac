// The line a run says on a hidden file that a save of the chip cut short left beside the save's
// name: the kill and power-cut tests and the hints test all look for it.
#pragma once

#include <string>

namespace km7::test {

inline std::string UnfinishedSaveLine(const std::string& name) {
    return "km7: " + name +
           " was left by a save of the chip that did not finish (the run was killed or lost its "
           "power): it is not a complete save and km7 never takes it for one. Delete it; save "
           "the chip again if you need its contents.";
}

}  // namespace km7::test
