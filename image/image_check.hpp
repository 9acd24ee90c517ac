// The image check: the whole image read once, through the update's own readers, before the
// drive is touched, and kept for the run in ImageState (its banks in _ppbChkBuf). The write
// compares every window it loads with it, and the read-back compares the flash with it.
#pragma once

#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_state.hpp"
#include "image/read_file.hpp"
#include "platform/types.hpp"
#include "ui/command_line.hpp"

namespace km7 {

// Opens the request's image file as image._fIn, in text mode for a HEX image and binary mode
// otherwise, and puts image.reader at its first byte; ImageFault(ERR_OPEN_INPUT) when it
// cannot be opened. A name that matches several files ignoring case is refused, and the
// candidates are named on standard error at the exit.
void OpenImage(ImageState& image, const CommandRequest& request);
void CloseImage(ImageState& image);

// Reads the request's image whole and keeps it. Every failure ends through ImageFault, as the
// update would end for it: 252 the file cannot be opened, 250 it cannot be read, 249 a format
// error, 244 no memory for the banks. image.FileInquiry is left as it was: the write's own loads
// find the identities again. Reading stops after kMaxImageWindows windows.
void CheckImage(ImageState& image, const CommandRequest& request);

// 1 when the banks just loaded and the reader's verdict on a further window (fgAgain) are
// those of checked window bWindow.
BYTE fgSameAsChecked(const ImageState& image, BYTE bWindow, BYTE fgAgain);

// The checked byte at window offset dOffset of window bWindow.
inline BYTE bCheckedByte(const ImageState& image, BYTE bWindow, DWORD dOffset) {
    return image._ppbChkBuf[2 * bWindow + (dOffset >> 15)][dOffset & 0x7FFF];
}

// Bytes the checked image's windows cover, from the image's start.
inline DWORD dCheckedImageSize(const ImageState& image) {
    return static_cast<DWORD>(image._bChkWindows) * kWindowSize;
}

// The 16-bit sum of every byte of the checked image's windows, the 0xFF filled in where the
// image supplies nothing included: the checksum line's sum for this image.
WORD wCheckedImageSum(const ImageState& image);

// The checked image's banks freed and their entries emptied, and image's account of the
// checked image put back to none.
void ReleaseCheckedImage(ImageState& image);

}  // namespace km7
