// The program-wide variables of the image folder: each defined with its start value and put
// back to it, with the checked image's banks, by ResetImageState.
#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_check.hpp"
#include "image/image_fault.hpp"

namespace km7 {

namespace {}  // namespace

void ResetImageState() {
    // An in-process run that ended through an exit handler may leave the file and banks.
    CloseImage();
    ReleaseBanks();
    ReleaseCheckedBanks();
}

}  // namespace km7
