// The name a save is written under until it is whole: ".NAME.KBN.km7-XXXXXX" beside
// NAME.KBN, hidden, with no extension of an image, and a random ending that nobody can put a
// file in the way of beforehand. A save that was cut short (the run killed, the power gone)
// leaves a file of that form and never one under the save's own name.
#pragma once

#include <string>
#include <vector>

namespace km7 {

// The characters of the random ending.
inline constexpr std::size_t kUnfinishedSuffixLength = 6;

// The unfinished name of the save `base` (a name without a folder) with this ending.
std::string UnfinishedSaveName(const std::string& base, const std::string& suffix);
// A random ending of letters and digits.
std::string RandomUnfinishedSuffix();
// True for a name of the form above.
bool IsUnfinishedSaveName(const std::string& entry);
// The entries of `folder` that are such names, sorted; none when it cannot be listed.
std::vector<std::string> UnfinishedSavesIn(const std::string& folder);

}  // namespace km7
