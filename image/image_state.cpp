/*
 * Gives back the open file and both sets of banks in one call.
 */
#include "image/image_state.hpp"

#include "image/banks.hpp"
#include "image/image_check.hpp"

namespace km7 {

void TidyImage(ImageState& image) {
    CloseImage(image);
    ReleaseBanks(image);
    ReleaseCheckedImage(image);
}

}  // namespace km7
