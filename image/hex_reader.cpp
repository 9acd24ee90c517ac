/*
 * Parses a HEX image record by record into the two banks of one 64 KB window per call. Characters
 * come one at a time through bGetChr; bGetN turns them into digits, and bGetByte pairs digits into
 * bytes and adds each byte to the record's running sum. Scan finds the colon that starts a record.
 * A character that is no digit ends through ImageFault, while a bad sum or an unknown record type
 * returns READ_BAD_RECORD to the caller.
 */
#include <array>

#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_fault.hpp"
#include "image/image_state.hpp"
#include "image/read_file.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

namespace {

constexpr BYTE kRecordData = 0x00;
constexpr BYTE kRecordEndOfFile = 0x01;
constexpr BYTE kRecordEndOfWindow = 0x55;

constexpr BYTE kNoDigit = 0xFF;

// The value of each character as a hex digit, bit 7 cleared and lower case folded to upper;
// kNoDigit for any other character, the 0xFF of the end of the file included.
constexpr std::array<BYTE, 256> kDigitValue = [] {
    std::array<BYTE, 256> table{};
    for (int iChr = 0; iChr < 256; ++iChr) {
        int iLow = iChr & 0x7F;
        if (iLow >= 'a' && iLow <= 'z') {
            iLow = iLow - 'a' + 'A';
        }
        table[iChr] = iChr == 0xFF                   ? kNoDigit
                      : (iLow >= '0' && iLow <= '9') ? static_cast<BYTE>(iLow - '0')
                      : (iLow >= 'A' && iLow <= 'F') ? static_cast<BYTE>(iLow - 'A' + 10)
                                                     : kNoDigit;
    }
    return table;
}();

// The next character; the end of the file reads as 0xFF, and so does a byte 0xFF, which
// therefore ends the image too.
BYTE bGetChr(ImageState& image) {
    ++image.reader._dHexChars;
    return static_cast<BYTE>(kfgetc(image._fIn));
}

}  // namespace

// Skips whatever stands before cChr, line ends included, and ignores bit 7 of each character.
// Running out of file here is a format error, so an image without an end record is refused.
void Scan(ImageState& image, char cChr) {
    for (;;) {
        BYTE bChr = bGetChr(image);
        if (bChr == 0xFF) {
            ImageFault(image, ERR_FORMAT);
        }
        if ((bChr & 0x7F) == cChr) {
            return;
        }
    }
}

BYTE bGetN(ImageState& image) {
    BYTE bValue = kDigitValue[bGetChr(image)];
    if (bValue == kNoDigit) {
        ImageFault(image, ERR_FORMAT);
    }
    return bValue;
}

BYTE bGetByte(ImageState& image) {
    // Two statements fix the order of the reads; inside one expression the compiler could fetch
    // the low digit first.
    BYTE bHigh = bGetN(image);
    BYTE bLow = bGetN(image);
    BYTE bValue = static_cast<BYTE>(bHigh * 16 + bLow);
    // The sum is kept modulo 256, and the closing byte must bring it to 0: 02 0000 00 12 34 adds
    // up to 0x48, so the record closes with B8.
    image.reader._wHexSum = static_cast<BYTE>(image.reader._wHexSum + bValue);
    return bValue;
}

eReadResult iReadHexFile(ImageState& image) {
    ImageReader& reader = image.reader;
    AllocBank(image, 0);
    AllocBank(image, 1);
    image._dISize = kWindowSize;

    for (;;) {
        reader._wHexSum = 0;
        reader._dHexRecord = 0;
        Scan(image, ':');
        reader._dHexRecord = reader._dHexChars;

        BYTE bCnt = bGetByte(image);
        WORD wTAddr = static_cast<WORD>(bGetByte(image) * 256);
        wTAddr = static_cast<WORD>(wTAddr + bGetByte(image));
        BYTE bType = bGetByte(image);

        if (bType == kRecordData) {
            while (bCnt > 0) {
                // The 16-bit address keeps each byte inside the two banks: 0x9234 goes to bank 1,
                // index 0x1234.
                image.cursor._bWBank = static_cast<BYTE>(wTAddr >> 15);
                image.cursor._wWIdx = static_cast<WORD>(wTAddr & 0x7FFF);
                image._ppbWBuf[image.cursor._bWBank][image.cursor._wWIdx] = bGetByte(image);
                wTAddr = static_cast<WORD>(wTAddr + 1);
                --bCnt;
            }
            bGetByte(image);
            if (reader._wHexSum != 0) {
                return READ_BAD_RECORD;
            }
            continue;
        }
        if (bType == kRecordEndOfFile || bType == kRecordEndOfWindow) {
            bGetByte(image);
            if (bCnt != 0 || reader._wHexSum != 0) {
                return READ_BAD_RECORD;
            }
            if (bType == kRecordEndOfFile) {
                return READ_LAST;
            }
            // This record closes the window but not the image; the file stays just behind it,
            // where the next call goes on.
            SearchIdentity(image);
            return READ_MORE;
        }
        return READ_BAD_RECORD;
    }
}

}  // namespace km7
