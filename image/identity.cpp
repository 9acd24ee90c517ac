#include "image/identity.hpp"

#include "driver/globals.hpp"

namespace km7 {

BYTE FileInquiry[kIdentityLength] = {};
BYTE ivendor[12] = "           ";  // the three blanks behind the eight vendor letters stay
BYTE imodel[17] = KM7_DRIVE_PRODUCT;
BYTE irevision[5] = {};
BYTE idate[11] = {};

namespace {

BYTE fgHeaderAt(const BYTE* pbBank, WORD wTCnt) {
    for (BYTE bTCnt = 0; bTCnt < sizeof kIdentityHeader; ++bTCnt) {
        if (pbBank[wTCnt + bTCnt] != kIdentityHeader[bTCnt]) {
            return 0;
        }
    }
    return 1;
}

}  // namespace

void SearchIdentity() {
    const BYTE* pbBank = _ppbWBuf[0];
    for (WORD wTCnt = 0; wTCnt <= kLastIdentityStart; ++wTCnt) {
        if (fgHeaderAt(pbBank, wTCnt)) {
            for (BYTE bTCnt = 0; bTCnt < kIdentityLength; ++bTCnt) {
                FileInquiry[bTCnt] = pbBank[wTCnt + bTCnt];
            }
        }
    }
}

}  // namespace km7
