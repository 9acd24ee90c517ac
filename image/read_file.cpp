#include "image/read_file.hpp"

#include "ui/globals.hpp"

namespace km7 {

eReadResult iReadFile() { return _fgHexFile ? iReadHexFile() : iReadBinFile(); }

}  // namespace km7
