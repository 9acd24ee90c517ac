// What an in-process run may leave in the program-wide file and bank entries when it ended
// through an exit handler: the image file, the window's banks and the checked image's banks.
#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_check.hpp"

namespace km7 {

void ResetImageState() {
    CloseImage();
    ReleaseBanks();
    ReleaseCheckedBanks();
}

}  // namespace km7
