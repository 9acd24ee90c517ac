// Buffered files with the semantics the program was written for. Mode "r" is DOS text mode:
// CR LF reads as LF and a byte 26 ends the file; "rb" is binary. Only reading is needed.
// Names are matched case-insensitively, component by component (the program upper-cases the
// name it is given); a component that matches more than one entry ignoring case is refused,
// even beside an exact match. Only a regular file opens, judged on the opened descriptor.
// A failed open or look-up notes its cause (files_cause.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace km7 {

struct KFILE;

inline constexpr int kEof = -1;
inline constexpr int kSeekSet = 0;
inline constexpr int kSeekEnd = 2;

// Empty result when the file cannot be opened.
KFILE* kfopen(const char* name, const char* mode);
int kfclose(KFILE* file);
// The next byte (0-255), or kEof at the end of the file or on a read error.
int kfgetc(KFILE* file);
// Bytes read; fewer than asked at the end of the file or on a read error.
std::size_t kfread(void* buffer, std::size_t size, KFILE* file);
int kfseek(KFILE* file, long offset, int origin);
long kftell(KFILE* file);
// Non-zero once a read met the end of the file (tells a short read at the end from an error).
int kfeof(KFILE* file);
int kferror(KFILE* file);

// The path that `name` resolves to, matched ignoring case; empty when nothing matches or a
// component matches more than one entry.
std::string ResolveFileName(const std::string& name);
// The entries that made the last name looked up ambiguous, as paths; empty after a name that
// resolved or matched nothing.
std::vector<std::string> AmbiguousMatches();

// Test hook: in the next file opened, reading at or past `offset` fails as a read error.
void FileInjectReadError(long offset);
// Files opened and not yet closed.
int OpenFileCount();

}  // namespace km7
