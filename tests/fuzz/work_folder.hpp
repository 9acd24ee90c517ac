// The fuzz targets' own folder, where each run writes its input and works.
#pragma once

#include <filesystem>

namespace km7::fuzz {

// A folder of this process under the temporary directory (TMPDIR), made on first use. libFuzzer
// ends the process without running exit handlers: scripts/fuzz-image points TMPDIR at a folder
// of its own and removes that.
const std::filesystem::path& WorkFolder();

// Empties WorkFolder() of what the last run left.
void ClearWorkFolder();

// From construction to destruction the process works inside WorkFolder(). A name given
// there relative resolves without listing the folders on the path to it, which the case-blind
// lookup would do on every run (a crowded /tmp costs many times the run itself), and a
// relative name an input makes up lands there too. libFuzzer names its corpus relative to
// where it started, so the destructor goes back there before it writes.
class InWorkFolder {
public:
    InWorkFolder();
    ~InWorkFolder();
    InWorkFolder(const InWorkFolder&) = delete;
    InWorkFolder& operator=(const InWorkFolder&) = delete;

private:
    std::filesystem::path start_;
};

}  // namespace km7::fuzz
