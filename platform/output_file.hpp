// A file written once, whole, that must never take the place of another: the saved firmware.
// It is created new; when a file of that name exists, also one whose name differs only in
// letter case (to the program these are one name, as when it opens its input), nothing is
// created. The directories of the name are matched as input names are. Until it is committed
// the file counts as unfinished: a failed write removes it, so that no partial copy is ever
// left to be mistaken for a whole one. Every refusal and failure notes its cause
// (files_cause.hpp).
#pragma once

#include <cstddef>

namespace km7 {

struct KOUTFILE;

// True when a file of that name could be created now: nothing takes the name and its
// directory exists and is writable. Asked before the drive is touched; the creation itself
// still refuses a name taken since.
bool kfnamefree(const char* name);
// Empty when the file exists or cannot be created.
KOUTFILE* kfcreate(const char* name);
// False when not every byte was written (a write error, a full disk, a file-size limit).
bool kfwriteall(KOUTFILE* file, const void* data, std::size_t size);
// Flushes the file to the disk and closes it. False when that failed; the file is then
// removed. The handle is gone either way.
bool kfcommit(KOUTFILE* file);
// Closes and removes an unfinished file; the handle is gone.
void kfdiscard(KOUTFILE* file);

}  // namespace km7
