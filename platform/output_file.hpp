// A file written once, whole, that must never take the place of another: the saved firmware.
// It is created new; when a file of that name exists, also one whose name differs only in
// letter case (to the program these are one name, as when it opens its input), nothing is
// created. The directories of the name are matched as input names are. Until it is committed
// the file is written under an unfinished name beside it (unfinished_save.hpp) and only a
// whole, flushed file takes the name: a run cut short leaves no partial copy under the name,
// to be mistaken for a whole one, and a failed write removes the unfinished file. Every
// refusal and failure notes its cause (files_cause.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace km7 {

struct KOUTFILE;

// True when a file of that name could be created now: nothing takes the name and its
// directory exists and is writable. Asked before the drive is touched; the creation itself
// still refuses a name taken since.
bool kfnamefree(const char* name);
// Empty when the file exists or cannot be created. What it creates is the unfinished file.
KOUTFILE* kfcreate(const char* name);
// False when not every byte was written (a write error, a full disk, a file-size limit).
bool kfwriteall(KOUTFILE* file, const void* data, std::size_t size);
enum class KCommit {
    kDone,
    kNameRefused,  // the name was taken meanwhile, or its folder went: as kfcreate refuses
    kNotWritten,   // the flush or the rename failed
};
// Flushes the file to the disk, closes it, gives it the name (never over a file that took the
// name meanwhile) and flushes the folder. Unless done, the unfinished file is removed. The
// handle is gone either way.
KCommit kfcommit(KOUTFILE* file);
// Closes and removes an unfinished file; the handle is gone.
void kfdiscard(KOUTFILE* file);

// The unfinished files that saves cut short left in the folder of the name `name`, as that
// folder is spelt on the disk ("./" only where `name` has it): none when nothing is left or
// the folder cannot be found or listed.
std::vector<std::string> kfunfinished(const char* name);

// Test hook: the next file created tries this random ending first.
void SaveSuffixForTest(const std::string& suffix);

}  // namespace km7
