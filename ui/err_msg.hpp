// The single fatal-error exit and its message table.
#pragma once

namespace km7 {

// Indices into _ppcErrMsg; the exit status is ErrorStatus(index).
enum eErrMsg : int {
    ERR_IDE_REBOOT = 0,     // "fail to initial IDE port, please reboot PC!"
    ERR_IDE_CHECK = 1,      // "fail to initial IDE port, check the IDE port!"
    ERR_OPEN_OUTPUT = 2,    // "fail to open output file!"
    ERR_OPEN_INPUT = 3,     // "fail to open input file!"
    ERR_WRITE_OUTPUT = 4,   // "fail to write output file!"
    ERR_READ_INPUT = 5,     // "fail to read input file!"
    ERR_FORMAT = 6,         // "input file format mismatched!"
    ERR_READ_FLASH = 7,     // "fail to read flash!"
    ERR_WRITE_FLASH = 8,    // "fail to write flash!"
    ERR_ERASE_FLASH = 9,    // "fail to erase flash!"
    ERR_VERIFY_FLASH = 10,  // "verify flash failed!"
    ERR_ALLOC = 11,         // "fail to allocate memory!"
    ERR_IDENTIFY = 12,      // "fail to identify the flash type!"
    ERR_FLASH_SIZE = 13,    // "flash size is smaller then the selected address!"
    ERR_MODEL = 14,         // "unsuitable model"
    ERR_FW_MODEL = 15,      // "unsuitable F/W model"
};

inline constexpr int kErrMsgCount = 16;

// The exit status of the error exit with message iErrCode: 255 for message 0 down to 240.
constexpr int ErrorStatus(int iErrCode) { return 255 - iErrCode; }
extern const char* const _ppcErrMsg[kErrMsgCount];

// What the run that is under way leaves to undo at the error exit, whenever it comes: the
// image file, the image banks and the drive's flash mode, once the drive was touched. The run
// registers itself for as long as it lasts; the folders above this one hold what it undoes.
class RunTidy {
public:
    virtual void TidyAtExit() = 0;
    // From now on the tidy-up sends nothing to the drive: its channel is not the run's.
    virtual void LeaveTheDriveAlone() = 0;
    // Once the screen shows the error message, before the exit: the command says there what
    // the run did to the chip.
    virtual void SayAfterFailure() = 0;

protected:
    ~RunTidy() = default;
};

// The run the error exit tidies through; null: none.
void RegisterRunTidy(RunTidy* pRun);
RunTidy* pRegisteredRunTidy();

// Shows the message and the NG panel, lets the registered run close the image file, release
// the image banks and leave flash mode once the drive was touched, then say what it did to the
// chip, and ends the process with ErrorStatus(iErrCode).
[[noreturn]] void ErrMsg(int iErrCode);

}  // namespace km7
