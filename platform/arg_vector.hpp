// A C argument vector over strings of its own: what getopt_long and an entry's main take.
#pragma once

#include <string>
#include <vector>

namespace km7 {

class ArgVector {
public:
    explicit ArgVector(std::vector<std::string> strings) : strings_(std::move(strings)) {
        for (std::string& text : strings_) {
            pointers_.push_back(text.data());
        }
        pointers_.push_back(nullptr);
    }
    ArgVector(const ArgVector&) = delete;
    ArgVector& operator=(const ArgVector&) = delete;

    int Count() const { return static_cast<int>(strings_.size()); }
    // Null-terminated; getopt may reorder the pointers, never the strings.
    char** Data() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

}  // namespace km7
