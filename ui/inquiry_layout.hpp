// The layout of ATAPI INQUIRY data. The drive answers INQUIRY with it and an image carries its
// identity block in it, so the drive's identity and the image's are read from the same
// offsets.
#pragma once

namespace km7 {

inline constexpr int kInquiryLength = 56;
inline constexpr int kVendorOffset = 8, kVendorLength = 8;
inline constexpr int kProductOffset = 16, kProductLength = 16;
inline constexpr int kRevisionOffset = 32, kRevisionLength = 4;
inline constexpr int kDateOffset = 44, kDateLength = 10;

// The product the program is made for: the drive's identity shows it until a drive answers
// INQUIRY, the image's until a window is loaded, and discovery accepts a drive that names it.
// A string literal, so that the identity strings can be defined with it.
#define KM7_DRIVE_PRODUCT "RW/DVD TRX-7310K"

}  // namespace km7
