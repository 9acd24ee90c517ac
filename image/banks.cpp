#include "image/banks.hpp"

#include <cstring>

#include "image/image_fault.hpp"
#include "image/image_state.hpp"
#include "platform/heap.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

void AllocBank(ImageState& image, BYTE bank) {
    // A bank still held from an earlier window would be lost when its entry is overwritten.
    HeapFree(image._ppbWBuf[bank]);
    image._ppbWBuf[bank] = static_cast<BYTE*>(HeapAlloc(kBankSize));
    if (image._ppbWBuf[bank] == nullptr) {
        ImageFault(image, ERR_ALLOC);
    }
    std::memset(image._ppbWBuf[bank], 0xFF, kBankSize);
}

void ReleaseBanks(ImageState& image) {
    for (BYTE*& pbBank : image._ppbWBuf) {
        if (pbBank != nullptr) {
            HeapFree(pbBank);
            pbBank = nullptr;
        }
    }
}

}  // namespace km7
