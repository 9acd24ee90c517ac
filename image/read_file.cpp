/*
 * Picks the reader by image._fgHexFile and passes its result on unchanged.
 */
#include "image/read_file.hpp"

#include "image/image_state.hpp"

namespace km7 {

eReadResult iReadFile(ImageState& image) {
    return image._fgHexFile ? iReadHexFile(image) : iReadBinFile(image);
}

}  // namespace km7
