// How the image readers and the image check end on a bad image: through one hook, whose
// default is the program's fatal-error exit. A tool that only examines images installs its
// own hook, so that the same readers tell it why the update would stop.
#pragma once

namespace km7 {

// Must not return: it ends the run, or leaves the reading by an exception.
using ImageFaultHook = void (*)(int iErrCode);

// Installs the hook; nullptr puts the error exit back.
void SetImageFaultHook(ImageFaultHook hook);

// Reports error iErrCode (an index of the message table) through the hook.
[[noreturn]] void ImageFault(int iErrCode);

}  // namespace km7
