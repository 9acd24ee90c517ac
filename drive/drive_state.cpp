#include <cstring>

#include "drive/atapi.hpp"

namespace km7 {

namespace {

// What the identity cells show until a drive answers INQUIRY.
constexpr char kVendorAtStart[12] = "KARVOLIN   ";
constexpr char kModelAtStart[17] = KM7_DRIVE_PRODUCT;
constexpr char kRevisionAtStart[5] = "1st ";
constexpr char kDateAtStart[11] = "          ";

}  // namespace

BYTE _power = 0;
BYTE _inquiry[kInquiryLength] = {};
BYTE preivendor[12] = "KARVOLIN   ";
BYTE preimodel[17] = KM7_DRIVE_PRODUCT;
BYTE preirevision[5] = "1st ";
BYTE preidate[11] = "          ";

void ResetDriveState() {
    _power = 0;
    std::memset(_inquiry, 0, sizeof _inquiry);
    std::memcpy(preivendor, kVendorAtStart, sizeof preivendor);
    std::memcpy(preimodel, kModelAtStart, sizeof preimodel);
    std::memcpy(preirevision, kRevisionAtStart, sizeof preirevision);
    std::memcpy(preidate, kDateAtStart, sizeof preidate);
}

}  // namespace km7
