#include "image/image_fault.hpp"

#include "ui/err_msg.hpp"

namespace km7 {
namespace {

ImageFaultHook hook = nullptr;

}  // namespace

void SetImageFaultHook(ImageFaultHook newHook) { hook = newHook; }

void ImageFault(int iErrCode) {
    if (hook != nullptr) {
        hook(iErrCode);
    }
    ErrMsg(iErrCode);
}

}  // namespace km7
