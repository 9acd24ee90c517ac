/*
 * Turns a reader's fault into a ReaderFault exception through a hook in the session's image, and
 * tidies that image on every way out, the throw included.
 */
#include "tools/km7_image/reader_session.hpp"

#include "image/image_fault.hpp"
#include "platform/files.hpp"

namespace km7::imagetool {
namespace {

void ThrowReaderFault(int iErrCode) { throw ReaderFault{iErrCode}; }

}  // namespace

ReaderSession::ReaderSession() { image.faultHook = ThrowReaderFault; }

ReaderSession::~ReaderSession() { TidyImage(image); }

// Takes no name: the matches come from state kept elsewhere, so ask right after the failed open.
std::string NoFileReason() {
    const std::vector<std::string> matches = AmbiguousMatches();
    if (matches.empty()) {
        return "no such file";
    }
    std::string reason =
        "more than one file matches the name ignoring case, and the update "
        "takes none of them:";
    for (const std::string& match : matches) {
        reason += " " + match;
    }
    return reason;
}

}  // namespace km7::imagetool
