#include "platform/new_file_mode.hpp"

#include <sys/stat.h>

namespace km7 {

mode_t NewFileMode() {
    // The umask can only be read by setting it: put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace km7
