#include "image/read_file.hpp"

#include "driver/globals.hpp"

namespace km7 {

int iReadFile() { return _fgHexFile ? iReadHexFile() : iReadBinFile(); }

}  // namespace km7
