// Why the image did not open, said after the screen, whose message ("fail to open input
// file!") names no cause: the cause the file system gave, a name typed with its extension,
// and what to do next.
#pragma once

#include "ui/command_line.hpp"

namespace km7 {

// The open was given the request's file name, the extension appended.
void SayWhyImageNotOpened(const CommandRequest& request);

}  // namespace km7
