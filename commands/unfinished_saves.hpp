// Saves that an earlier run left unfinished (killed, or the power gone, while it read the
// chip): named after the screen, so that the owner neither keeps them for a save nor wonders
// where they came from.
#pragma once

#include <initializer_list>

namespace km7 {

// Looks in the folders of these names (the image's, the save's; empty entries are skipped)
// and says each unfinished save found there once, with what to do with it.
void SayUnfinishedSaves(std::initializer_list<const char*> names);

}  // namespace km7
