// The report of `info`, also shown for the image that `make` and `convert` wrote.
#pragma once

#include <cstdio>

#include "tools/km7_image/image_facts.hpp"
#include "tools/km7_image/image_load.hpp"

namespace km7::imagetool {

void PrintReport(const LoadedImage& image, const ImageFacts& facts, std::FILE* out);
// "wrote OUT" and the report on standard output, the warnings on standard error.
void PrintWritten(const LoadedImage& image);
void PrintWarnings(const std::vector<std::string>& warnings, std::FILE* out);

}  // namespace km7::imagetool
