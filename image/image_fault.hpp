// How the image readers and the image check end on a bad image: through the image's hook,
// whose default is the program's fatal-error exit. A tool that only examines images sets its
// own hook, so that the same readers tell it why the update would stop.
#pragma once

namespace km7 {

// Must not return: it ends the run, or leaves the reading by an exception.
using ImageFaultHook = void (*)(int iErrCode);

struct ImageState;

// Reports error iErrCode (an index of the message table) through image.faultHook, or the
// error exit when there is none.
[[noreturn]] void ImageFault(const ImageState& image, int iErrCode);

}  // namespace km7
