/*
 * Gathers the unfinished saves found for each given name and passes one message per distinct path
 * to SayAfterScreen, in the order found.
 */
#include "commands/unfinished_saves.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/after_screen.hpp"
#include "platform/output_file.hpp"

namespace km7 {

void SayUnfinishedSaves(std::initializer_list<const char*> names) {
    std::vector<std::string> said;
    for (const char* pcName : names) {
        // The update passes an empty save name when no save was requested; a null pointer must not
        // come here.
        if (*pcName == '\0') {
            continue;
        }
        for (const std::string& left : kfunfinished(pcName)) {
            // Image and save may share a folder, so both names can yield the same path; paths
            // match only as exact text.
            if (std::find(said.begin(), said.end(), left) != said.end()) {
                continue;
            }
            said.push_back(left);
            SayAfterScreen(
                "%s was left by a save of the chip that did not finish (the run was killed or "
                "lost its power): it is not a complete save and km7 never takes it for one. "
                "Delete it; save the chip again if you need its contents.",
                left.c_str());
        }
    }
}

}  // namespace km7
