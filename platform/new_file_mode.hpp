// The permissions a file made under a temporary name gets before it takes its final name, so
// that it ends as any new file would and not as a private temporary one.
#pragma once

#include <sys/types.h>

namespace km7 {

// The mode a plain create with 0666 gives under the process's umask.
mode_t NewFileMode();

}  // namespace km7
