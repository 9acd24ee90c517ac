/*
 * Keeps one scratch folder per process, named by process id so that fuzzers running side by side
 * do not empty each other's; it is created once, then only its contents are removed between runs.
 */
#include "tests/fuzz/work_folder.hpp"

#include <unistd.h>

#include <string>

namespace km7::fuzz {

const std::filesystem::path& WorkFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path made = std::filesystem::temp_directory_path() /
                                     ("km7-fuzz-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

void ClearWorkFolder() {
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(WorkFolder())) {
        std::filesystem::remove_all(entry.path());
    }
}

// The starting folder is saved in the initialiser, before the body changes it; the destructor has
// no other record of where to return.
InWorkFolder::InWorkFolder() : start_(std::filesystem::current_path()) {
    std::filesystem::current_path(WorkFolder());
}

InWorkFolder::~InWorkFolder() { std::filesystem::current_path(start_); }

}  // namespace km7::fuzz
