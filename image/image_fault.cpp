/*
 * Passes an error code to the image's hook when one is set, otherwise to ErrMsg.
 */
#include "image/image_fault.hpp"

#include "image/image_state.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

void ImageFault(const ImageState& image, int iErrCode) {
    if (image.faultHook != nullptr) {
        image.faultHook(iErrCode);
    }
    ErrMsg(iErrCode);
}

}  // namespace km7
