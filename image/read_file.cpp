#include "image/read_file.hpp"

#include "ui/globals.hpp"

namespace km7 {

eReadResult iReadFile(ImageReader& reader) {
    return _fgHexFile ? iReadHexFile(reader) : iReadBinFile(reader);
}

}  // namespace km7
