// Giving a finished file its final name without ever taking the place of a file that holds
// that name already, also one that appeared a moment ago: a saved firmware may be the only
// copy of a drive's old firmware. Both names are entries of one open folder.
#pragma once

namespace km7 {

// Renames `from` to `to` in the folder `dirFd` when nothing is called `to`; a symbolic link
// or any other entry there counts, and is left as it is. Where the file system cannot rename
// on that condition, a hard link to `to` and the removal of `from` do the same. 0 when done;
// -1 with errno otherwise (EEXIST: the name is taken), `from` then still in place.
int RenameNoReplace(int dirFd, const char* from, const char* to);
// The fallback on its own: a hard link under `to`, then `from` removed.
int LinkThenUnlink(int dirFd, const char* from, const char* to);

}  // namespace km7
