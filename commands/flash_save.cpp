#include "commands/flash_save.hpp"

#include "commands/progress.hpp"
#include "driver/err_msg.hpp"
#include "flash/flash_read.hpp"
#include "platform/console.hpp"
#include "platform/output_file.hpp"

namespace km7 {
namespace {

// Read and written a kilobyte at a time: the share shown moves by at most 0.8 per cent on the
// smallest chip, and a chunk never crosses a 128 KB block.
constexpr WORD kChunkSize = 0x400;
BYTE pbChunk[kChunkSize];

// "Reading : 00%" with the value over columns 47 to 49, where the update shows its own.
void ShowReadingStart() {
    gotoxy(1, 19);
    cprintf("\r                                    Reading : 00%%");
}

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

FlashSaved SaveFlash(const char* pcName, DWORD dSize) {
    KOUTFILE* fOut = kfcreate(pcName);
    if (fOut == nullptr) {
        ErrMsg(ERR_OPEN_OUTPUT);
    }
    ShowReadingStart();
    FlashSaved saved{0, 0};
    for (DWORD dAddr = 0; dAddr < dSize; dAddr += kChunkSize) {
        // The share read so far: 00 to 99, never three digits that the update's line would
        // leave behind at column 50.
        ShowProgressValue(static_cast<int>((100u * (dAddr / kChunkSize)) / (dSize / kChunkSize)));
        if (!fgFlashRead(dAddr, pbChunk, kChunkSize)) {
            Failed(fOut, ERR_READ_FLASH);
        }
        if (!kfwriteall(fOut, pbChunk, kChunkSize)) {
            Failed(fOut, ERR_WRITE_OUTPUT);
        }
        for (BYTE bData : pbChunk) {
            saved.wSum = static_cast<WORD>(saved.wSum + bData);
        }
        saved.dBytes += kChunkSize;
    }
    if (!kfcommit(fOut)) {
        ErrMsg(ERR_WRITE_OUTPUT);
    }
    return saved;
}

}  // namespace km7
