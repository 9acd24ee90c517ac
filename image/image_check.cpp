#include "image/image_check.hpp"

#include <cstring>

#include "image/banks.hpp"
#include "image/image_fault.hpp"
#include "image/open_hint.hpp"
#include "platform/files.hpp"
#include "platform/heap.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

namespace {

constexpr BYTE kChkWindowsAtStart = 0;  // no image checked
constexpr BYTE kChkMoreAtStart = 0;

}  // namespace

BYTE _bChkWindows = kChkWindowsAtStart;
BYTE _fgChkMore = kChkMoreAtStart;
BYTE _ppbChkInquiry[kMaxImageWindows][kIdentityLength] = {};

namespace {

// The reader's banks become window bWindow of the checked image.
void KeepWindow(const ImageState& image, BYTE bWindow) {
    for (int bank = 0; bank < 2; ++bank) {
        _ppbChkBuf[2 * bWindow + bank] = _ppbWBuf[bank];
        _ppbWBuf[bank] = nullptr;
    }
    std::memcpy(_ppbChkInquiry[bWindow], image.FileInquiry, kIdentityLength);
}

}  // namespace

ImageReader OpenImage(const char* pcName) {
    _fIn = kfopen(pcName, _fgHexFile ? "r" : "rb");
    if (_fIn == nullptr) {
        SayWhyImageNotOpened(pcName);
        ImageFault(ERR_OPEN_INPUT);
    }
    return ImageReader{};
}

void CloseImage() {
    if (_fIn != nullptr) {
        kfclose(_fIn);
        _fIn = nullptr;
    }
}

void CheckImage(ImageState& image, const char* pcName) {
    ReleaseCheckedImage();
    BYTE pbCarried[kIdentityLength];
    std::memcpy(pbCarried, image.FileInquiry, kIdentityLength);

    image.reader = OpenImage(pcName);
    for (;;) {
        const eReadResult eResult = iReadFile(image);
        if (eResult == READ_BAD_RECORD) {
            ImageFault(ERR_FORMAT);
        }
        if (eResult == READ_FAILED) {
            ImageFault(ERR_READ_INPUT);
        }
        KeepWindow(image, _bChkWindows);
        _bChkWindows += 1;
        if (eResult != READ_MORE) {
            break;
        }
        // No chip holds a further window: the size check refuses the image.
        if (_bChkWindows == kMaxImageWindows) {
            _fgChkMore = 1;
            break;
        }
    }
    CloseImage();
    std::memcpy(image.FileInquiry, pbCarried, kIdentityLength);
}

BYTE fgSameAsChecked(BYTE bWindow, BYTE fgAgain) {
    if (bWindow >= _bChkWindows) {
        return 0;
    }
    const BYTE fgCheckedAgain = (bWindow + 1 < _bChkWindows || _fgChkMore) ? 1 : 0;
    if (fgAgain != fgCheckedAgain) {
        return 0;
    }
    for (int bank = 0; bank < 2; ++bank) {
        if (std::memcmp(_ppbWBuf[bank], _ppbChkBuf[2 * bWindow + bank], kBankSize) != 0) {
            return 0;
        }
    }
    return 1;
}

void ReleaseCheckedImage() {
    for (BYTE*& pbBank : _ppbChkBuf) {
        HeapFree(pbBank);
        pbBank = nullptr;
    }
    _bChkWindows = kChkWindowsAtStart;
    _fgChkMore = kChkMoreAtStart;
    std::memset(_ppbChkInquiry, 0, sizeof _ppbChkInquiry);
}

}  // namespace km7
