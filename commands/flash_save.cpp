#include "commands/flash_save.hpp"

#include "commands/progress.hpp"
#include "driver/err_msg.hpp"
#include "flash/flash_read.hpp"
#include "platform/output_file.hpp"

namespace km7 {
namespace {

// Read and written a kilobyte at a time: the share shown moves by at most 1.6 per cent on the
// smallest chip (64 KB), and a chunk never crosses a 128 KB block.
constexpr WORD kChunkSize = 0x400;
static_assert(kFlashReadBlock % kChunkSize == 0);
BYTE pbChunk[kChunkSize];

[[noreturn]] void Failed(KOUTFILE* fOut, int iErrCode) {
    kfdiscard(fOut);
    ErrMsg(iErrCode);
}

}  // namespace

void CheckSaveName(const char* pcName) {
    if (!kfnamefree(pcName)) {
        ErrMsg(ERR_OPEN_OUTPUT);
    }
}

WORD SaveFlash(const char* pcName, DWORD dSize) {
    KOUTFILE* fOut = kfcreate(pcName);
    if (fOut == nullptr) {
        ErrMsg(ERR_OPEN_OUTPUT);
    }
    ShowReadingStart();
    WORD wSum = 0;
    for (DWORD dAddr = 0; dAddr < dSize; dAddr += kChunkSize) {
        // The share read so far: 00 to 99, never three digits that the update's line would
        // leave behind at column 50.
        ShowProgressValue(static_cast<int>(100u * dAddr / dSize));
        if (!fgFlashRead(dAddr, pbChunk, kChunkSize)) {
            Failed(fOut, ERR_READ_FLASH);
        }
        if (!kfwriteall(fOut, pbChunk, kChunkSize)) {
            Failed(fOut, ERR_WRITE_OUTPUT);
        }
        for (BYTE bData : pbChunk) {
            wSum = static_cast<WORD>(wSum + bData);
        }
    }
    if (!kfcommit(fOut)) {
        ErrMsg(ERR_WRITE_OUTPUT);
    }
    return wSum;
}

}  // namespace km7
