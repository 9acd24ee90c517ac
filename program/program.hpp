// The program's entry. Never returns: it ends the process with 0 after an update, 1 after the
// usage text, 240-255 after a fatal error.
#pragma once

namespace km7 {

[[noreturn]] int main(int iArgc, char** ppcArgv);

// Every program-wide variable of every folder back to its start value, the console cleared
// and no heap fault armed: the state of a fresh process, for runs of main in-process. The
// guard word is a setting and stays as set.
void ResetProgramState();

}  // namespace km7
