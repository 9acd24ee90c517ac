// One output file of a run (--trace, --log, --screen, --report, --flash-out). It is opened
// before the first port cycle, so that a path that cannot be written stops the run before it
// starts. A file (one that is there or one to be made) is written under a temporary name in
// its folder and takes its own name only once it is whole: a run that produces nothing (a
// refused command line) or cannot write all of it leaves the file as it was before the run.
// A pipe, a terminal, a device or the file that standard output or error goes to takes the
// output as it comes.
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

    // Makes the temporary file beside `path`, or opens `path` for writing when it is to be
    // written in place. Throws std::runtime_error naming `option` and the path when it cannot be
    // written.
    void Open(const std::string& option, const std::string& path);
    bool IsOpen() const { return stream_ != nullptr; }
    void Write(std::string_view bytes);
    // The file is complete and takes its name: an empty one when nothing was written. Throws
    // std::runtime_error when some of it could not be written; the file is then left as it was.
    void Finish();
    // The run produced nothing for it: the file is left as it was.
    void Abandon();

private:
    void Close();
    void NoteError(int error);

    std::string option_;
    std::string path_;
    std::string target_;  // the file the temporary one replaces: `path_`, its links followed
    std::string temp_;    // empty when the output is written in place
    std::FILE* stream_ = nullptr;
    int writeError_ = 0;  // errno of the first failed write
};

}  // namespace km7::simtool
