// One run's image: where the readers stand in the open file and the identity the image
// carries, and the image the check read and kept, made fresh for each run (or each tool's look at
// an image) and passed down.
#pragma once

#include "image/identity.hpp"
#include "image/image_fault.hpp"
#include "image/read_file.hpp"
#include "platform/types.hpp"
#include "ui/globals.hpp"
#include "ui/inquiry_layout.hpp"

namespace km7 {

struct ImageState {
    ImageFaultHook faultHook = nullptr;  // how a bad image ends; none: the error exit
    ImageReader reader;                  // fresh from every OpenImage
    DWORD _dISize = 0;                   // bytes in the loaded window: 65536 after every load
    BankCursor cursor;
    BYTE FileInquiry[kIdentityLength] = {};  // the block last found; all zero at start
    // The image's vendor, product, revision and date, copied from FileInquiry. The three
    // blanks behind the vendor's eight letters stay.
    BYTE ivendor[12] = "           ";
    BYTE imodel[17] = KM7_DRIVE_PRODUCT;
    BYTE irevision[5] = {};
    BYTE idate[11] = {};
    // The checked image, whose banks are in _ppbChkBuf: windows the check read and kept, 0 to
    // kMaxImageWindows; 1 when the image goes on past kMaxImageWindows windows; and
    // FileInquiry as the readers left it after each window, the identity the write copies.
    BYTE _bChkWindows = 0;
    BYTE _fgChkMore = 0;
    BYTE _ppbChkInquiry[kMaxImageWindows][kIdentityLength] = {};
};

}  // namespace km7
