// The program-wide variables of the image folder: each defined with its start value and put
// back to it, with the checked image, by ResetImageState.
#include <cstring>

#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_check.hpp"
#include "image/image_fault.hpp"

namespace km7 {

namespace {

constexpr BYTE kWBankAtStart = 0;
constexpr WORD kWIdxAtStart = 0;
constexpr DWORD kISizeAtStart = 0;

}  // namespace

// The identity strings are arrays, which only a string literal initialises; FileInquiry,
// irevision and idate start all zero.
#define KM7_VENDOR_AT_START "           "  // the three blanks behind the eight letters stay

BYTE _bWBank = kWBankAtStart;
WORD _wWIdx = kWIdxAtStart;
DWORD _dISize = kISizeAtStart;
BYTE FileInquiry[kIdentityLength] = {};
BYTE ivendor[12] = KM7_VENDOR_AT_START;
BYTE imodel[17] = KM7_DRIVE_PRODUCT;
BYTE irevision[5] = {};
BYTE idate[11] = {};

void ResetImageState() {
    _bWBank = kWBankAtStart;
    _wWIdx = kWIdxAtStart;
    _dISize = kISizeAtStart;
    std::memset(FileInquiry, 0, sizeof FileInquiry);
    std::memcpy(ivendor, KM7_VENDOR_AT_START, sizeof ivendor);
    std::memcpy(imodel, KM7_DRIVE_PRODUCT, sizeof imodel);
    std::memset(irevision, 0, sizeof irevision);
    std::memset(idate, 0, sizeof idate);
    // An in-process run that ended through an exit handler may leave the file and banks.
    CloseImage();
    ReleaseBanks();
    ReleaseCheckedImage();
    SetImageFaultHook(nullptr);
}

}  // namespace km7
