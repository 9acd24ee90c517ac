// The folder and the name of a path as the file is reached through it, without asking the
// file system: the folder a new entry is made in and later synced, the name it gets there.
#pragma once

#include <string>

namespace km7 {

// The folder part: "." for a bare name, "/" for one right under the root.
inline std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return path.substr(0, slash == 0 ? 1 : slash);
}

// The name in its folder: everything after the last slash, the whole path without one.
inline std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace km7
