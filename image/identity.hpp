// The drive identity an image carries: a 56-byte block in the layout of ATAPI INQUIRY data,
// found by the identity search, and the image's copy of vendor, product, revision and date.
#pragma once

#include "image/banks.hpp"
#include "platform/types.hpp"
#include "ui/inquiry_layout.hpp"

namespace km7 {

inline constexpr int kIdentityLength = kInquiryLength;
inline constexpr BYTE kIdentityHeader[6] = {0x05, 0x80, 0x00, 0x31, 0x5B, 0x00};
// The last start position whose whole block lies in bank 0: the search takes no block that
// would run past the bank.
inline constexpr WORD kLastIdentityStart = kBankSize - kIdentityLength;

struct ImageState;

// Searches bank 0 of the window for the identity header; the last match wins, into
// image.FileInquiry.
void SearchIdentity(ImageState& image);

}  // namespace km7
