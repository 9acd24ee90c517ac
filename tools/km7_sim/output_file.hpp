// One output file of a run (--trace, --log, --screen, --report, --flash-out). It is opened
// before the first port cycle, so that a path that cannot be written stops the run before it
// starts; an existing file keeps its bytes until the run writes it, so that a run that
// produces nothing (a refused command line) leaves it as it was.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace km7::simtool {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Creates `path`, or opens it for writing as it stands. Throws std::runtime_error naming
    // `option` and the path when it cannot be written.
    void Open(const std::string& option, const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // The run writes the file from here on: the first write drops its old bytes.
    void Write(std::string_view bytes);
    // The file is complete: an empty one when nothing was written. Throws std::runtime_error
    // when some of it could not be written.
    void Finish();
    // The run produced nothing for it: a file that Open created is removed, an existing one
    // keeps its bytes.
    void Abandon();

private:
    void Begin();
    void Close();

    std::string option_;
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    std::FILE* stream_ = nullptr;  // once the run writes the file
    int writeError_ = 0;           // errno of the first failed write
};

}  // namespace km7::simtool
