// Why the image did not open, said after the screen, whose message ("fail to open input
// file!") names no cause: the cause the file system gave, a name typed with its extension,
// and what to do next.
#pragma once

namespace km7 {

// pcName is the name that the open was given, the extension appended.
void SayWhyImageNotOpened(const char* pcName);

}  // namespace km7
