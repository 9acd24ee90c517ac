/*
 * Swaps the working directory of the whole process for an emptied one, so relative paths in any
 * thread resolve there until the guard ends.
 */
#include "tests/support/fresh_directory.hpp"

#include "tests/support/test_image.hpp"

namespace km7::test {

FreshDirectory::FreshDirectory(const std::string& name)
    : previous_(std::filesystem::current_path()) {
    const std::string directory = TempPath(name);
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    std::filesystem::current_path(directory);
}

FreshDirectory::~FreshDirectory() { std::filesystem::current_path(previous_); }

}  // namespace km7::test
