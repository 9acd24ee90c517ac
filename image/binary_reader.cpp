/*
 * Loads a binary image one 64 KB window per call into banks 0 and 1, keeping its place in the file
 * in image.reader between calls and telling the caller whether another window follows.
 */
#include "image/banks.hpp"
#include "image/identity.hpp"
#include "image/image_fault.hpp"
#include "image/image_state.hpp"
#include "image/read_file.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

eReadResult iReadBinFile(ImageState& image) {
    ImageReader& reader = image.reader;
    if (reader.dFLen <= static_cast<long>(kWindowSize)) {
        // A HEX image opened as binary would be programmed as text.
        if (kfgetc(image._fIn) == ':') {
            ImageFault(image, ERR_FORMAT);
        }
        kfseek(image._fIn, 0, kSeekEnd);
        reader.dFLen = kftell(image._fIn);
        if (reader.dFLen == 0) {
            return READ_FAILED;
        }
    }
    image._dISize = kWindowSize;
    kfseek(image._fIn, reader.dFLPos, kSeekSet);

    const BYTE bBanks = static_cast<BYTE>(((image._dISize - 1) >> 15) + 1);
    for (image.cursor._bWBank = 0; image.cursor._bWBank < bBanks; ++image.cursor._bWBank) {
        AllocBank(image, image.cursor._bWBank);
        WORD sCnt =
            static_cast<WORD>(kfread(image._ppbWBuf[image.cursor._bWBank], kBankSize, image._fIn));
        if (image.cursor._bWBank == 0) {
            SearchIdentity(image);
        }
        // A short read is accepted only at the end of the file, where the rest of the bank keeps
        // the 0xFF from AllocBank.
        if (sCnt != kBankSize && !kfeof(image._fIn)) {
            ReleaseBanks(image);
            return READ_FAILED;
        }
    }

    reader.dFLPos += static_cast<long>(image._dISize);
    // For a 70000-byte file the first call moves dFLPos to 65536 and returns READ_MORE, the second
    // moves it to 131072 and returns READ_LAST.
    return reader.dFLPos < reader.dFLen ? READ_MORE : READ_LAST;
}

}  // namespace km7
