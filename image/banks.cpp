#include "image/banks.hpp"

#include <cstring>

#include "image/image_fault.hpp"
#include "platform/heap.hpp"
#include "ui/err_msg.hpp"
#include "ui/globals.hpp"

namespace km7 {

void AllocBank(const ImageState& image, BYTE bank) {
    // A bank still held from an earlier window would be lost when its entry is overwritten.
    HeapFree(_ppbWBuf[bank]);
    _ppbWBuf[bank] = static_cast<BYTE*>(HeapAlloc(kBankSize));
    if (_ppbWBuf[bank] == nullptr) {
        ImageFault(image, ERR_ALLOC);
    }
    std::memset(_ppbWBuf[bank], 0xFF, kBankSize);
}

void ReleaseBanks() {
    for (BYTE*& pbBank : _ppbWBuf) {
        if (pbBank != nullptr) {
            HeapFree(pbBank);
            pbBank = nullptr;
        }
    }
}

}  // namespace km7
