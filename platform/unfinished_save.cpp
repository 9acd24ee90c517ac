/*
 * Builds the hidden names of saves in progress and finds such files again in a folder. The builder
 * and the test share the mark and the ending's length, so a change to either must keep both in
 * step.
 */
#include "platform/unfinished_save.hpp"

#include <dirent.h>

#include <algorithm>
#include <random>

namespace km7 {
namespace {

constexpr char kMark[] = ".km7-";
// Less the string's ending zero: five characters.
constexpr std::size_t kMarkLength = sizeof kMark - 1;
constexpr char kSuffixCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string UnfinishedSaveName(const std::string& base, const std::string& suffix) {
    return "." + base + kMark + suffix;
}

std::string RandomUnfinishedSuffix() {
    std::random_device source;
    // Both bounds are inclusive: 62 characters and the ending zero make 63, so the last index is
    // 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kSuffixCharacters - 2);
    std::string suffix;
    for (std::size_t i = 0; i < kUnfinishedSuffixLength; ++i) {
        suffix += kSuffixCharacters[pick(source)];
    }
    return suffix;
}

bool IsUnfinishedSaveName(const std::string& entry) {
    // A dot, a save's name of at least one character, the mark, the ending.
    const std::size_t tail = kMarkLength + kUnfinishedSuffixLength;
    if (entry.size() < 2 + tail || entry[0] != '.') {
        return false;
    }
    // Counted from the end, so a save's name may itself hold dots or the mark: ".A.KBN.km7-abc123"
    // has 17 characters, and its mark starts at 17 - 11 = 6.
    const std::size_t mark = entry.size() - tail;
    if (entry.compare(mark, kMarkLength, kMark) != 0) {
        return false;
    }
    return std::all_of(
        entry.begin() + static_cast<long>(mark + kMarkLength), entry.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
}

std::vector<std::string> UnfinishedSavesIn(const std::string& folder) {
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return found;
    }
    while (const dirent* entry = readdir(dir)) {
        if (IsUnfinishedSaveName(entry->d_name)) {
            found.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    // readdir promises no order.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace km7
