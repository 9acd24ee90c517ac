/*
 * Keeps one record of the last file failure and turns it into words. A caller notes a failure
 * either with a cause it has settled itself or with an errno, which is mapped to a cause first;
 * both ways end in the same assignment. The wording works from the record alone, so later changes
 * to errno don't matter. A new note replaces the old one, and a success has to clear the record
 * explicitly or the earlier cause stays.
 */
#include "platform/files_cause.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

namespace km7 {
namespace {

FileFailure last;

// ENOENT is the one error whose cause depends on `folder`; for the others the place shows at most
// in the text.
FileCause CauseOf(int error, bool folder) {
    switch (error) {
        case ENOENT:
            return folder ? FileCause::kNoSuchFolder : FileCause::kNoSuchFile;
        case ENOTDIR:
            return FileCause::kNotAFolder;
        case EISDIR:
            return FileCause::kFolder;
        case EACCES:
        case EPERM:
            return FileCause::kNoPermission;
        case EROFS:
            return FileCause::kReadOnly;
        case ENOSPC:
        case EDQUOT:
            return FileCause::kDiskFull;
        case EFBIG:
            return FileCause::kSizeLimit;
        case EEXIST:
            return FileCause::kTaken;
        default:
            return FileCause::kOther;
    }
}

std::string FolderWords(const std::string& where) {
    return where == "." ? std::string("the current folder") : "the folder " + where;
}

}  // namespace

void NoteFileFailure(FileCause cause, std::string where, int error) {
    last = FileFailure{cause, std::move(where), error};
}

void NoteFileError(int error, std::string where) {
    // Judged before the move below, which may leave `where` empty and so turn a missing folder
    // into a missing file.
    const FileCause cause = CauseOf(error, !where.empty());
    NoteFileFailure(cause, std::move(where), error);
}

void ClearFileFailure() { last = FileFailure{}; }

// A reference to the shared record: the next note or clear changes what the caller sees, so copy
// it to keep it.
const FileFailure& LastFileFailure() { return last; }

std::string FileFailureText(const FileFailure& failure) {
    switch (failure.cause) {
        case FileCause::kNone:
            return {};
        case FileCause::kNoSuchFile:
            return "there is no such file";
        case FileCause::kNoSuchFolder:
            return "there is no folder " + failure.where;
        case FileCause::kNotAFolder:
            return failure.where + " is a file, not a folder";
        case FileCause::kFolder:
            return "it is a folder, not a file";
        case FileCause::kFifo:
            return "it is a FIFO (a named pipe), not a file";
        case FileCause::kDevice:
            return "it is a device, not a file";
        case FileCause::kNotAFile:
            return "it is not a regular file";
        case FileCause::kAmbiguous:
            return failure.where + " matches more than one name when letter case is ignored";
        case FileCause::kTaken:
            return failure.where.empty() ? "a file of that name is there already"
                                         : failure.where + " is there already";
        case FileCause::kNoPermission:
            return failure.where.empty()
                       ? "permission is denied"
                       : "permission to " + FolderWords(failure.where) + " is denied";
        case FileCause::kReadOnly:
            return (failure.where.empty() ? std::string("it") : FolderWords(failure.where)) +
                   " is on a read-only file system";
        case FileCause::kDiskFull:
            return "the disk is full";
        case FileCause::kSizeLimit:
            return "the file reached the file-size limit of this process";
        case FileCause::kOther:
            return std::strerror(failure.error);
    }
    // Reached only with a value outside the enumeration, as each cause returns above.
    return {};
}

}  // namespace km7
