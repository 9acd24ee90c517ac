#include "image/read_file.hpp"

#include "driver/globals.hpp"

namespace km7 {

eReadResult iReadFile() { return _fgHexFile ? iReadHexFile() : iReadBinFile(); }

}  // namespace km7
