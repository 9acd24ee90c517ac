// Loads the next image window from image._fIn into image._ppbWBuf: the HEX reader when
// image._fgHexFile is set, the binary reader otherwise.
#pragma once

#include "platform/types.hpp"

namespace km7 {

// Where the readers stand in the open image file: fresh each time the file is opened.
struct ImageReader {
    // The binary reader: the file's length, taken at the first window, and the file offset of
    // the next window. Signed 32 bits, as the stream reports positions.
    long dFLen = 0;
    long dFLPos = 0;
    BYTE _wHexSum = 0;  // sum modulo 256 of the current HEX record (8 bits despite its prefix)
    // Where the HEX reader stands, for tools that name a malformed record; reading never looks
    // at them. Characters are counted as the text-mode stream delivers them.
    DWORD _dHexChars = 0;   // characters taken from _fIn
    DWORD _dHexRecord = 0;  // _dHexChars at the current record's ':'; 0 while looking for one
};

struct ImageState;

void Scan(ImageState& image, char cChr);
BYTE bGetN(ImageState& image);
BYTE bGetByte(ImageState& image);

// What loading one window came to, with the reader's own numbers.
enum eReadResult : int {
    READ_MORE = 2,         // the window is loaded and another follows
    READ_LAST = 1,         // the window is loaded and is the image's last
    READ_BAD_RECORD = -1,  // a malformed HEX record
    READ_FAILED = -2,      // an empty file or a read error (binary)
};

// Each reads at image.reader and searches the identity into image.FileInquiry.
eReadResult iReadFile(ImageState& image);
// The two branches of iReadFile.
eReadResult iReadHexFile(ImageState& image);
eReadResult iReadBinFile(ImageState& image);

}  // namespace km7
