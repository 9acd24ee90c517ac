#include "image/read_file.hpp"

#include "image/image_state.hpp"
#include "ui/globals.hpp"

namespace km7 {

eReadResult iReadFile(ImageState& image) {
    return _fgHexFile ? iReadHexFile(image) : iReadBinFile(image);
}

}  // namespace km7
