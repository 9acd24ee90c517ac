// Why the last open or save of a file failed, as far as the file system told: noted by the
// opens of files.hpp and the saves of output_file.hpp, whose results stay as they are (an
// empty handle, false), and worded for the line said after the screen.
#pragma once

#include <string>

namespace km7 {

enum class FileCause {
    kNone,
    kNoSuchFile,
    kNoSuchFolder,  // a folder on the way is missing
    kNotAFolder,    // a name on the way is a file
    kFolder,        // the name is a folder
    kFifo,
    kDevice,
    kNotAFile,   // a socket or anything else that is no regular file
    kAmbiguous,  // a name on the way matches several entries ignoring case
    kTaken,      // a save's name is there already
    kNoPermission,
    kReadOnly,   // a read-only file system
    kDiskFull,   // no space left, or the disk quota used up
    kSizeLimit,  // the process's file-size limit
    kOther,      // any other error of the system; see `error`
};

struct FileFailure {
    FileCause cause = FileCause::kNone;
    // The name the cause is about when it is not the file itself: the folder on the way, or
    // the entry that takes a save's name. Empty for the file itself.
    std::string where;
    int error = 0;  // errno, when a system call told the cause
};

void NoteFileFailure(FileCause cause, std::string where = {}, int error = 0);
// The cause that errno `error` gives, for the file itself or, with `where`, for that folder.
void NoteFileError(int error, std::string where = {});
void ClearFileFailure();
const FileFailure& LastFileFailure();

// The cause as a clause: "there is no such file", "the folder IMG is on a read-only file
// system", ...; empty for none.
std::string FileFailureText(const FileFailure& failure);

}  // namespace km7
