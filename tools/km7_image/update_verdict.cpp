/*
 * Predicts whether the update would take an image, and why. JudgeImage runs the program's own
 * image check inside a ReaderSession, which fills the image state; JudgeChecked then tests that
 * state for too many windows, for a size the chip cannot take and for a product no accepted drive
 * has. The first test that fails decides the verdict, so their order fixes which message and exit
 * status are reported. The chip tests run only when the caller names a row of the chip table, and
 * they work on the row that identification would settle on, which may differ from the one named.
 */
#include "tools/km7_image/update_verdict.hpp"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "drive/discovery.hpp"
#include "flash/chip_table.hpp"
#include "flash/twin_rows.hpp"
#include "image/banks.hpp"
#include "image/image_check.hpp"
#include "platform/files.hpp"
#include "tools/km7_image/input_file.hpp"
#include "tools/km7_image/reader_session.hpp"
#include "tools/km7_image/text_format.hpp"
#include "ui/command_line.hpp"
#include "ui/err_msg.hpp"

namespace km7::imagetool {
namespace {

// The values follow the order of UpdateVerdict's fields, so a field added or moved there must be
// matched here. JudgeImage fills in fileRefused, chipSize and image afterwards where they apply.
UpdateVerdict Refused(int errIndex, std::string why) {
    return {false,          false,        ErrorStatus(errIndex), _ppcErrMsg[errIndex],
            std::move(why), std::nullopt, std::nullopt};
}

// Identification takes the earlier row that answers the same IDs in the row's place; where
// such rows differ in size, the update's reads then take the chip's own.
int IdentifiedRow(int row) { return bRowReadsTake(static_cast<BYTE>(row)); }

std::string Kb(DWORD bytes) { return std::to_string(bytes / 1024) + " KB"; }

// For a chip whose IDs rows of other sizes answer too: how the reads take it.
std::string TwinWords(int row) {
    // Three cases: no twin of another size gives an empty text, which JudgeChecked also uses to
    // choose its wording; a chip that is itself the smallest names the next larger row; any other
    // chip names the smallest row it may be mistaken for.
    const BYTE chip = static_cast<BYTE>(row);
    const BYTE smallest = bSmallestTwin(chip);
    if (smallest == chip && !fgLargerTwinPossible(chip)) {
        return "";
    }
    if (smallest == chip) {
        const BYTE larger = bNextLargerTwin(chip);
        return "; row " + std::to_string(larger) + " (" + Kb(_rManuInfo[larger].dSize) +
               ") answers its IDs too, and its halves read alike, as the smaller chip's always "
               "do";
    }
    return "; row " + std::to_string(smallest) + " (" + Kb(_rManuInfo[smallest].dSize) +
           ") answers its IDs too: taken so when its halves read differently, erased or with "
           "both halves alike as row " +
           std::to_string(smallest) + ", and then an image past " + Kb(_rManuInfo[smallest].dSize) +
           " is refused with exit status " + std::to_string(ErrorStatus(ERR_IDENTIFY));
}

// An image past the size of a chip that reads cannot tell from a larger one, but within it.
std::optional<UpdateVerdict> RefusedPastTwin(const ImageState& image, int row, DWORD size) {
    // Judged from the row that identification settles on, not from the one the caller named, since
    // that is the size the update would go by.
    const BYTE taken = static_cast<BYTE>(IdentifiedRow(row));
    if (!fgPastTwinRowSize(taken, size)) {
        return std::nullopt;
    }
    const BYTE larger = bNextLargerTwin(taken);
    return Refused(ERR_IDENTIFY, std::to_string(image._bChkWindows) + " windows (" + Kb(size) +
                                     ") reach past the " + Kb(_rManuInfo[taken].dSize) +
                                     " of the chip of row " + std::to_string(taken) +
                                     ", whose IDs row " + std::to_string(larger) + " (" +
                                     Kb(_rManuInfo[larger].dSize) +
                                     ") answers too: reads cannot tell the two apart, and no "
                                     "erase there is safe on both");
}

// The product the write compares for window `window`, as the NUL-terminated string it uses.
std::string ComparedModel(const ImageState& image, int window) {
    // One byte more than the product, all zero, so a product that fills its whole length still
    // ends in NUL. Trailing blanks are kept and count in the comparison.
    char model[kProductLength + 1] = {};
    std::memcpy(model, image._ppbChkInquiry[window] + kProductOffset, kProductLength);
    return model;
}

// The product of a drive that discovery accepts and whose comparison every window passes.
std::optional<std::string> AcceptedDrive(const ImageState& image) {
    // Returns the first model in table order that matches in every window. Case is ignored but
    // length is not: a name without the padding blanks of the image's product does not match.
    for (const BYTE* product : _ppbAcceptedModels) {
        const char* name = reinterpret_cast<const char*>(product);
        bool every = true;
        for (int window = 0; window < image._bChkWindows; ++window) {
            every = every && strcasecmp(name, ComparedModel(image, window).c_str()) == 0;
        }
        if (every) {
            return std::string(name);
        }
    }
    return std::nullopt;
}

UpdateVerdict JudgeChecked(const ImageState& image, std::optional<int> chipRow) {
    const DWORD size = dCheckedImageSize(image);
    // This limit holds for any chip, so it is tested whether or not a row was given.
    if (image._fgChkMore) {
        return Refused(ERR_FLASH_SIZE, "more than " + std::to_string(kMaxImageWindows) +
                                           " windows: no chip holds them (flash addresses "
                                           "have 20 bits)");
    }
    if (chipRow) {
        // Must come before the plain size test: an image past the smaller twin's size would fail
        // that one too, and be reported with ERR_FLASH_SIZE instead of ERR_IDENTIFY.
        if (std::optional<UpdateVerdict> refused = RefusedPastTwin(image, *chipRow, size)) {
            return *refused;
        }
        const int row = IdentifiedRow(*chipRow);
        const DWORD chipSize = _rManuInfo[row].dSize;
        // An image that exactly fills the chip passes: 2 windows fit 128 KB, while 3 windows (192
        // KB) are refused.
        if (size > chipSize) {
            return Refused(ERR_FLASH_SIZE, std::to_string(image._bChkWindows) + " windows (" +
                                               std::to_string(size / 1024) +
                                               " KB) do not fit the chip identified as row " +
                                               std::to_string(row) + " (" +
                                               std::to_string(chipSize / 1024) + " KB)");
        }
    }
    // All windows must match one and the same drive; two windows with different products are
    // refused even if each product is accepted by itself.
    std::optional<std::string> drive = AcceptedDrive(image);
    if (!drive) {
        std::string why = "no drive the update accepts has the model every window compares:";
        for (int window = 0; window < image._bChkWindows; ++window) {
            why += " window " + std::to_string(window) + " " + Quote(ComparedModel(image, window));
        }
        return Refused(ERR_FW_MODEL, why);
    }
    std::string why = "on a drive whose product is " + Quote(*drive) + ", ";
    if (chipRow) {
        const int row = IdentifiedRow(*chipRow);
        // TwinWords gets the row the caller named, since it describes the real chip; the row
        // number and size printed beside it are those of the identified row.
        const std::string twin = TwinWords(*chipRow);
        why += "with the chip of row " + std::to_string(*chipRow) +
               (twin.empty() ? " (identified as row " : " (taken as row ") + std::to_string(row) +
               ", " + std::to_string(_rManuInfo[row].dSize / 1024) + " KB" + twin + ")";
    } else {
        why += "with a chip of " + std::to_string(size / 1024) + " KB or more";
    }
    return {true, false, 0, "", why, std::nullopt, std::nullopt};
}

}  // namespace

UpdateVerdict JudgeImage(const std::string& path, ImageKind kind, std::optional<int> chipRow) {
    // Declared outside the try block so that the image read by CheckImage is still there for
    // JudgeChecked and CheckedImage; the destructor tidies it on each return.
    ReaderSession session;
    session.image._fgHexFile = kind == ImageKind::kHex ? 1 : 0;
    // Checked as an update of the image checks it: the file the request names.
    CommandRequest request;
    request.eKind = REQ_WRITE;
    request.fgHexFile = session.image._fgHexFile;
    request.fileName = path;
    try {
        CheckImage(session.image, request);
    } catch (const ReaderFault& fault) {
        // The reason stays empty except for a failed open, and PrintVerdict then leaves out the
        // colon. Only ReaderFault is turned into a verdict; other exceptions pass to the caller.
        UpdateVerdict verdict = Refused(fault.errIndex, "");
        verdict.fileRefused = true;
        if (fault.errIndex == ERR_OPEN_INPUT) {
            // An irregular file is named as such first; only when that gives no reason is the name
            // lookup asked.
            const std::string irregular = NotRegularReason(path);
            verdict.why = "cannot open: " + (irregular.empty() ? NoFileReason() : irregular);
        }
        return verdict;
    }
    UpdateVerdict verdict = JudgeChecked(session.image, chipRow);
    if (chipRow) {
        // Set for a refused image as well, as long as the file itself could be read.
        verdict.chipSize = _rManuInfo[IdentifiedRow(*chipRow)].dSize;
    }
    // Kept whatever the verdict, so that a refused image can still be reported without reading it
    // again.
    verdict.image = CheckedImage(session.image, ResolveFileName(path), kind);
    return verdict;
}

void PrintVerdict(const UpdateVerdict& verdict, std::FILE* out) {
    if (verdict.takes) {
        std::fprintf(out, "verdict: the update takes the image, %s\n", verdict.why.c_str());
        return;
    }
    std::fprintf(out, "verdict: the update refuses the image with \"%s\" (exit status %d)%s%s\n",
                 verdict.message.c_str(), verdict.status, verdict.why.empty() ? "" : ": ",
                 verdict.why.c_str());
}

}  // namespace km7::imagetool
