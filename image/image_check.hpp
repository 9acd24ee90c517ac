// The image check: the whole image read once, through the update's own readers, before the
// drive is touched, and kept for the run in ImageState (its banks in _ppbChkBuf). The write
// compares every window it loads with it, and the read-back compares the flash with it.
#pragma once

#include "image/identity.hpp"
#include "image/image_state.hpp"
#include "image/read_file.hpp"
#include "platform/types.hpp"

namespace km7 {

// Opens `pcName` as image._fIn, in text mode for a HEX image and binary mode otherwise, and puts
// image.reader at its first byte; ImageFault(ERR_OPEN_INPUT) when it cannot be opened. A
// name that matches several files ignoring case is refused, and the candidates are named on
// standard error at the exit.
void OpenImage(ImageState& image, const char* pcName);
void CloseImage(ImageState& image);

// Reads the image `pcName` whole and keeps it. Every failure ends through ImageFault, as the
// update would end for it: 252 the file cannot be opened, 250 it cannot be read, 249 a format
// error, 244 no memory for the banks. image.FileInquiry is left as it was: the write's own loads
// find the identities again. Reading stops after kMaxImageWindows windows.
void CheckImage(ImageState& image, const char* pcName);

// 1 when the banks just loaded and the reader's verdict on a further window (fgAgain) are
// those of checked window bWindow.
BYTE fgSameAsChecked(const ImageState& image, BYTE bWindow, BYTE fgAgain);

// The checked byte at window offset dOffset of window bWindow.
inline BYTE bCheckedByte(const ImageState& image, BYTE bWindow, DWORD dOffset) {
    return image._ppbChkBuf[2 * bWindow + (dOffset >> 15)][dOffset & 0x7FFF];
}

// The checked image's banks freed and their entries emptied, and image's account of the
// checked image put back to none.
void ReleaseCheckedImage(ImageState& image);

}  // namespace km7
