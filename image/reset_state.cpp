/*
 * Puts the globals that image loading shares back to their start values, so that nothing of an
 * earlier image carries over.
 */
#include <cstring>

#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_check.hpp"
#include "image/image_fault.hpp"
#include "image/read_file.hpp"

namespace km7 {

void ResetImageState() {
    std::memset(FileInquiry, 0, sizeof FileInquiry);
    // The destination's size sets the count, so the literal must supply at least that many bytes,
    // its closing zero included.
    std::memcpy(ivendor, "           ", sizeof ivendor);
    std::memcpy(imodel, KM7_DRIVE_PRODUCT, sizeof imodel);
    std::memset(irevision, 0, sizeof irevision);
    std::memset(idate, 0, sizeof idate);
    _bWBank = 0;
    _wWIdx = 0;
    _dISize = 0;
    _wHexSum = 0;
    _dHexChars = 0;
    _dHexRecord = 0;
    ResetBinaryReader();
    ReleaseCheckedImage();
    SetImageFaultHook(nullptr);
}

}  // namespace km7
