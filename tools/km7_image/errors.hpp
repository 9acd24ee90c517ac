// The ways a km7-image command fails: a command line it cannot take (status 2), an image it
// cannot read, build or write (status 1), and an output that is there already, which is never
// replaced without --force (status 3). Messages name the file and the reason.
#pragma once

#include <stdexcept>
#include <string>

namespace km7::imagetool {

inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusUsage = 2;
inline constexpr int kStatusOutputExists = 3;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct OutputExists : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace km7::imagetool
