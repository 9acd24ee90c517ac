// A test that works in a directory of its own: file names stay short and nothing of an earlier
// run is found there. The working directory is the new one for the guard's lifetime.
#pragma once

#include <filesystem>
#include <string>

namespace km7::test {

class FreshDirectory {
public:
    // An empty directory under the test's temporary path, named after `name`.
    explicit FreshDirectory(const std::string& name);
    ~FreshDirectory();
    FreshDirectory(const FreshDirectory&) = delete;
    FreshDirectory& operator=(const FreshDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace km7::test
