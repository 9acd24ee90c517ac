// Saving the chip: its whole contents read through flash mode into a binary image, the way
// back to the firmware the drive had. The file is whole and on the disk before the caller
// goes on, and has its name only then; every failure ends the program through the error exit
// with no partial file left.
#pragma once

#include "commands/progress.hpp"
#include "commands/run_state.hpp"
#include "platform/ide_channel.hpp"
#include "platform/types.hpp"

namespace km7 {

// Asked before the first port cycle: a name the save could not create ends the program with
// "fail to open output file!" while the drive is still untouched.
void CheckSaveName(const char* pcName);

// Reads the dSize bytes of the identified chip into the new file pcName, showing the share
// read on row 19. The file exists already, cannot be created or a file took its name while
// the chip was read: "fail to open output file!";
// a write fails: "fail to write output file!"; a flash read fails: "fail to read flash!".
// Returns the 16-bit sum of the dSize bytes, as the update's checksum line sums.
WORD SaveFlash(const DrivePosition& position, Progress& progress, const char* pcName, DWORD dSize);
// SaveFlash into the request's save before its update: the file's name, size and checksum
// are said after the screen on every way out from then on, with the command that writes the
// saved firmware back.
void BackupFlash(RunState& run, DWORD dSize);

}  // namespace km7
