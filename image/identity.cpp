/*
 * Scans bank 0 for the six header bytes and copies the block that starts there into
 * image.FileInquiry, which keeps its earlier contents when no header is found; bank 0 must be
 * loaded first.
 */
#include "image/identity.hpp"

#include "image/image_state.hpp"

namespace km7 {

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

void SearchIdentity(ImageState& image) {
    const BYTE* pbBank = image._ppbWBuf[0];
    for (WORD wTCnt = 0; wTCnt <= kLastIdentityStart; ++wTCnt) {
        if (fgHeaderAt(pbBank, wTCnt)) {
            for (BYTE bTCnt = 0; bTCnt < kIdentityLength; ++bTCnt) {
                image.FileInquiry[bTCnt] = pbBank[wTCnt + bTCnt];
            }
        }
    }
}

}  // namespace km7
