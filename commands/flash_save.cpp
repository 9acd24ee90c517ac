#include "commands/flash_save.hpp"

#include "commands/journal.hpp"
#include "commands/progress.hpp"
#include "flash/flash_read.hpp"
#include "platform/after_screen.hpp"
#include "platform/files_cause.hpp"
#include "platform/output_file.hpp"
#include "ui/err_msg.hpp"
#include "ui/rerun_command.hpp"

namespace km7 {
namespace {

// Read and written a kilobyte at a time: the share shown moves by at most 1.6 per cent on the
// smallest chip (64 KB), and a chunk never crosses a 128 KB block.
constexpr WORD kChunkSize = 0x400;
static_assert(kFlashReadBlock % kChunkSize == 0);

// The screen says "fail to open output file!": the cause and the way on, after it.
void SayWhyNotCreated(const char* pcName) {
    const FileFailure& failure = LastFileFailure();
    SayAfterScreen("cannot save the chip to %s: %s.", pcName, FileFailureText(failure).c_str());
    switch (failure.cause) {
        case FileCause::kTaken:
            SayAfterScreen(
                "a save never replaces a file, which may be the only copy of a drive's old "
                "firmware: give another name, or move that file away first.");
            break;
        case FileCause::kNoSuchFolder:
        case FileCause::kNotAFolder:
            SayAfterScreen("make the folder first, or give a name in a folder that exists.");
            break;
        case FileCause::kNoPermission:
        case FileCause::kReadOnly:
            SayAfterScreen("save onto a disk and into a folder that km7 may write.");
            break;
        case FileCause::kDiskFull:
            SayAfterScreen("free some space on that disk, or save onto another one.");
            break;
        default:
            break;
    }
}

// The screen says "fail to write output file!". The save reads the chip and nothing else,
// before any erase: the chip is as it was.
void SayWhyNotWritten(const char* pcName, DWORD dSize) {
    const FileFailure& failure = LastFileFailure();
    SayAfterScreen(
        "cannot write the saved firmware %s whole: %s. The part written was removed, and the "
        "chip is as it was.",
        pcName, FileFailureText(failure).c_str());
    const unsigned long ulSize = static_cast<unsigned long>(dSize);
    if (failure.cause == FileCause::kSizeLimit) {
        SayAfterScreen("the save needs %lu bytes: raise the limit (ulimit -f) and run km7 again.",
                       ulSize);
    } else {
        SayAfterScreen(
            "the save needs %lu bytes, the whole chip: free that much space on the disk, or save "
            "onto another one.",
            ulSize);
    }
}

[[noreturn]] void Failed(KOUTFILE* fOut, int iErrCode, const char* pcName, DWORD dSize) {
    kfdiscard(fOut);
    if (iErrCode == ERR_WRITE_OUTPUT) {
        SayWhyNotWritten(pcName, dSize);
    }
    ErrMsg(iErrCode);
}

}  // namespace

void CheckSaveName(const char* pcName) {
    if (!kfnamefree(pcName)) {
        SayWhyNotCreated(pcName);
        SayAfterScreen("nothing was sent to the drive.");
        ErrMsg(ERR_OPEN_OUTPUT);
    }
}

WORD SaveFlash(const DrivePosition& position, Progress& progress, const char* pcName, DWORD dSize) {
    KOUTFILE* fOut = kfcreate(pcName);
    if (fOut == nullptr) {
        SayWhyNotCreated(pcName);
        ErrMsg(ERR_OPEN_OUTPUT);
    }
    ShowReadingStart();
    WORD wSum = 0;
    BYTE pbChunk[kChunkSize];
    for (DWORD dAddr = 0; dAddr < dSize; dAddr += kChunkSize) {
        // The share read so far: 00 to 99, never three digits that the update's line would
        // leave behind at column 50.
        ShowProgressValue(progress, static_cast<int>(100u * dAddr / dSize));
        if (!fgFlashRead(position, dAddr, pbChunk, kChunkSize)) {
            Failed(fOut, ERR_READ_FLASH, pcName, dSize);
        }
        if (!kfwriteall(fOut, pbChunk, kChunkSize)) {
            Failed(fOut, ERR_WRITE_OUTPUT, pcName, dSize);
        }
        for (BYTE bData : pbChunk) {
            wSum = static_cast<WORD>(wSum + bData);
        }
    }
    const KCommit committed = kfcommit(fOut);
    if (committed == KCommit::kNameRefused) {
        SayWhyNotCreated(pcName);
        ErrMsg(ERR_OPEN_OUTPUT);
    }
    if (committed == KCommit::kNotWritten) {
        SayWhyNotWritten(pcName, dSize);
        ErrMsg(ERR_WRITE_OUTPUT);
    }
    return wSum;
}

void BackupFlash(RunState& run, DWORD dSize) {
    const char* pcName = run.request.saveName.c_str();
    const WORD wSum = SaveFlash(run.link._position, run.progress, pcName, dSize);
    JournalSaved(run.journal, pcName, dSize, wSum, 1);
    // Said on every way out from here on: after a failed update the saved file matters most.
    const Rerun restore = RestoreRun(pcName, 0, run.request.channelOption);
    SayAfterScreen(
        "the chip's contents before the update are saved in %s: %lu bytes, FIRMWARE CHECK SUM "
        "CODE [ %04X ], as --read shows them. Keep the file and note the checksum; %s writes "
        "that firmware back.",
        pcName, static_cast<unsigned long>(dSize), wSum, RerunCommand(restore).c_str());
}

}  // namespace km7
