// Whether the update would take an image: the update's own image check (the whole image read
// through its readers before the drive is touched), then the checks it makes before the first
// erase, the windows against the chip's size and every window's model against the models of
// the drives it accepts.
#pragma once

#include <optional>
#include <string>

#include "platform/types.hpp"
#include "tools/km7_image/image_load.hpp"

namespace km7::imagetool {

struct UpdateVerdict {
    bool takes = false;
    bool fileRefused = false;       // the image check itself refused the file: nothing was kept
    int status = 0;                 // the update's exit status when it refuses the image
    std::string message;            // the update's message when it refuses the image
    std::string why;                // in words: what the update finds
    std::optional<DWORD> chipSize;  // the chip's size as identification finds its row
    // What the check read, for the report, when it read the image whole: info reads the file
    // once.
    std::optional<LoadedImage> image;
};

// `path` as the update names it, read as `kind`; `chipRow`, a row of the chip table, for the
// chip on the drive (its size as identification finds it), or none for any chip.
UpdateVerdict JudgeImage(const std::string& path, ImageKind kind, std::optional<int> chipRow);

// "verdict: ..." on one line.
void PrintVerdict(const UpdateVerdict& verdict, std::FILE* out);

}  // namespace km7::imagetool
