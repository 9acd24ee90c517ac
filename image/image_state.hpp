// One run's image: its file type, the open file, the banks of the loaded window, where the
// readers stand in the file and the identity the image carries, and the image the check read
// and kept, made fresh for each run (or each tool's look at an image) and passed down.
// Whoever closes the file or releases a bank sets its entry back to empty, so that the
// fatal-error exit can tidy up at any moment without doing anything twice.
#pragma once

#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_fault.hpp"
#include "image/read_file.hpp"
#include "platform/files.hpp"
#include "platform/types.hpp"
#include "ui/inquiry_layout.hpp"

namespace km7 {

struct ImageState {
    ImageFaultHook faultHook = nullptr;  // how a bad image ends; none: the error exit
    BYTE _fgHexFile = 1;                 // 1 HEX image, 0 binary image, as the request says
    KFILE* _fIn = nullptr;               // the open image file, or empty
    BYTE* _ppbWBuf[kBankCount] = {};     // the window's banks; entries 2 and 3 stay empty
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
    // The checked image, read before the drive was touched and kept for the run, so that every
    // window written and the flash read back after the last one can be compared with it: its
    // banks, window k in entries 2k and 2k + 1; windows the check read and kept, 0 to
    // kMaxImageWindows; 1 when the image goes on past kMaxImageWindows windows; and
    // FileInquiry as the readers left it after each window, the identity the write copies.
    BYTE* _ppbChkBuf[kCheckedBankCount] = {};
    BYTE _bChkWindows = 0;
    BYTE _fgChkMore = 0;
    BYTE _ppbChkInquiry[kMaxImageWindows][kIdentityLength] = {};
};

// What the image holds given back, as the fatal-error exit leaves it: the file closed and the
// banks of the window and of the checked image released.
void TidyImage(ImageState& image);

}  // namespace km7
