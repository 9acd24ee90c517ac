/*
 * Supplies the general help of km7-image as one constant string: the commands, the input they
 * accept and the exit statuses that scripts can rely on.
 */
#include "tools/km7_image/commands.hpp"

namespace km7::imagetool {

// Adjacent literals join into one string, so each line needs its own newline. Exit status 3 and
// --force are also described in the help of make, so a change to either has to be made in both
// texts.
const char kHelp[] =
    "usage: km7-image COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "  info IMAGE           windows, identity blocks, the product the update compares,\n"
    "                       the checksum it shows, and the update's verdict: exit status\n"
    "                       0 only when the update would take the image\n"
    "  make ... IN.bin OUT  a HEX or binary image from raw flash contents and an identity\n"
    "  convert IN OUT       a HEX image as binary or the other way round\n"
    "\n"
    "Images and raw contents are read from regular files only (a FIFO, a device or a\n"
    "directory is refused), never past the 16 windows that flash addresses cover.\n"
    "km7-image COMMAND --help tells more; km7-image --version prints the version.\n"
    "\n"
    "Exit status: 0 done (for info: the update would take the image), 1 an image it cannot\n"
    "read, build or write (for info also one the update would refuse), 2 a command line it\n"
    "cannot take, 3 the output of make or\n"
    "convert is there already (its name matched ignoring case), left as it was:\n"
    "--force replaces it.\n";

}  // namespace km7::imagetool
