// The program's image readers and image check, run for a tool: they end a bad image through
// the image-fault hook, which here throws instead of taking the error exit, so that no screen
// is drawn, no port is touched and the tool can say why the update would stop.
#pragma once

#include <string>

#include "image/image_state.hpp"

namespace km7::imagetool {

// What the readers reported: an index of the program's message table.
struct ReaderFault {
    int errIndex;
};

// From construction to destruction the readers start from a fresh program state and image and
// report through ReaderFault; at the end the image's file is closed and its banks released.
class ReaderSession {
public:
    ReaderSession();
    ~ReaderSession();
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    ImageState image;  // what the readers read into, fresh for the session
};

// Why a name opens no file: none matches, or several match ignoring case (named).
std::string NoFileReason();

}  // namespace km7::imagetool
