/*
 * Reads the whole image once and keeps its windows in memory, so that later loads can be compared
 * with that copy. CheckImage opens the file, calls iReadFile window by window, passes each
 * window's banks to the checked set through KeepWindow and closes the file. fgSameAsChecked and
 * wCheckedImageSum then work on the kept windows until ReleaseCheckedImage frees them.
 */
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

// The reader's banks become window bWindow of the checked image.
void KeepWindow(ImageState& image, BYTE bWindow) {
    // Ownership moves with the pointers: emptying the reader's entries keeps the next AllocBank
    // from freeing banks the checked image now holds. Window 3 fills entries 6 and 7.
    for (int bank = 0; bank < 2; ++bank) {
        image._ppbChkBuf[2 * bWindow + bank] = image._ppbWBuf[bank];
        image._ppbWBuf[bank] = nullptr;
    }
    std::memcpy(image._ppbChkInquiry[bWindow], image.FileInquiry, kIdentityLength);
}

}  // namespace

void OpenImage(ImageState& image, const CommandRequest& request) {
    image._fIn = kfopen(request.fileName.c_str(), image._fgHexFile ? "r" : "rb");
    if (image._fIn == nullptr) {
        SayWhyImageNotOpened(request);
        ImageFault(image, ERR_OPEN_INPUT);
    }
    image.reader = ImageReader{};
}

void CloseImage(ImageState& image) {
    // The test and the emptied entry let TidyImage call this again after CheckImage has already
    // closed the file.
    if (image._fIn != nullptr) {
        kfclose(image._fIn);
        image._fIn = nullptr;
    }
}

void CheckImage(ImageState& image, const CommandRequest& request) {
    // KeepWindow overwrites its entries without freeing them, so banks of an earlier check must be
    // released first; this also sets the window count back to 0.
    ReleaseCheckedImage(image);
    BYTE pbCarried[kIdentityLength];
    std::memcpy(pbCarried, image.FileInquiry, kIdentityLength);

    OpenImage(image, request);
    for (;;) {
        const eReadResult eResult = iReadFile(image);
        if (eResult == READ_BAD_RECORD) {
            ImageFault(image, ERR_FORMAT);
        }
        if (eResult == READ_FAILED) {
            ImageFault(image, ERR_READ_INPUT);
        }
        KeepWindow(image, image._bChkWindows);
        image._bChkWindows += 1;
        if (eResult != READ_MORE) {
            break;
        }
        // No chip holds a further window: the size check refuses the image.
        if (image._bChkWindows == kMaxImageWindows) {
            image._fgChkMore = 1;
            break;
        }
    }
    CloseImage(image);
    std::memcpy(image.FileInquiry, pbCarried, kIdentityLength);
}

BYTE fgSameAsChecked(const ImageState& image, BYTE bWindow, BYTE fgAgain) {
    if (bWindow >= image._bChkWindows) {
        return 0;
    }
    // With three windows kept and _fgChkMore 0, windows 0 and 1 expect fgAgain to be 1 and window
    // 2 expects 0. The values are compared as numbers, so fgAgain must be exactly 0 or 1.
    const BYTE fgCheckedAgain = (bWindow + 1 < image._bChkWindows || image._fgChkMore) ? 1 : 0;
    if (fgAgain != fgCheckedAgain) {
        return 0;
    }
    for (int bank = 0; bank < 2; ++bank) {
        const BYTE* pbChecked = image._ppbChkBuf[2 * bWindow + bank];
        if (std::memcmp(image._ppbWBuf[bank], pbChecked, kBankSize) != 0) {
            return 0;
        }
    }
    return 1;
}

WORD wCheckedImageSum(const ImageState& image) {
    WORD wSum = 0;
    for (BYTE bWindow = 0; bWindow < image._bChkWindows; ++bWindow) {
        for (DWORD dOffset = 0; dOffset < kWindowSize; ++dOffset) {
            wSum = static_cast<WORD>(wSum + bCheckedByte(image, bWindow, dOffset));
        }
    }
    return wSum;
}

void ReleaseCheckedImage(ImageState& image) {
    for (BYTE*& pbBank : image._ppbChkBuf) {
        HeapFree(pbBank);
        pbBank = nullptr;
    }
    image._bChkWindows = 0;
    image._fgChkMore = 0;
    std::memset(image._ppbChkInquiry, 0, sizeof image._ppbChkInquiry);
}

}  // namespace km7
