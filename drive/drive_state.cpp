#include <cstring>

#include "drive/atapi.hpp"

namespace km7 {

namespace {

constexpr BYTE kPowerAtStart = 0;
constexpr BYTE kInquiryStatusAtStart = 0;

}  // namespace

// What the identity cells show until a drive answers INQUIRY: string literals, which alone
// initialise the identity arrays. _inquiry starts all zero.
#define KM7_VENDOR_AT_START "KARVOLIN   "
#define KM7_REVISION_AT_START "1st "
#define KM7_DATE_AT_START "          "

BYTE _power = kPowerAtStart;
BYTE _bInquiryStatus = kInquiryStatusAtStart;
BYTE _inquiry[kInquiryLength] = {};
BYTE preivendor[12] = KM7_VENDOR_AT_START;
BYTE preimodel[17] = KM7_DRIVE_PRODUCT;
BYTE preirevision[5] = KM7_REVISION_AT_START;
BYTE preidate[11] = KM7_DATE_AT_START;

void ResetDriveState() {
    _power = kPowerAtStart;
    _bInquiryStatus = kInquiryStatusAtStart;
    std::memset(_inquiry, 0, sizeof _inquiry);
    std::memcpy(preivendor, KM7_VENDOR_AT_START, sizeof preivendor);
    std::memcpy(preimodel, KM7_DRIVE_PRODUCT, sizeof preimodel);
    std::memcpy(preirevision, KM7_REVISION_AT_START, sizeof preirevision);
    std::memcpy(preidate, KM7_DATE_AT_START, sizeof preidate);
}

}  // namespace km7
