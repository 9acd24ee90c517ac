/*
 * Reopens a file to locate a reader's character count and to quote the text found there.
 */
#include "tools/km7_image/text_position.hpp"

#include <fstream>

#include "platform/files.hpp"
#include "tools/km7_image/text_format.hpp"

namespace km7::imagetool {

TextPosition PositionOfCharacter(const std::string& path, DWORD count) {
    TextPosition position;
    KFILE* file = kfopen(path.c_str(), "r");
    if (file == nullptr) {
        return position;
    }
    // Reads count - 1 characters, so the offset is where character number count begins; a count of
    // 0 or 1 reads nothing.
    for (DWORD read = 1; read < count; ++read) {
        int ch = kfgetc(file);
        if (ch == kEof) {
            break;
        }
        if (ch == '\n') {
            ++position.line;
        }
    }
    position.offset = kftell(file);
    kfclose(file);
    return position;
}

std::string LineFrom(const std::string& path, long offset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    std::string line;
    char c;
    // The length is tested before get, so no 81st byte is taken.
    while (line.size() < 80 && in.get(c) && c != '\r' && c != '\n') {
        line += c;
    }
    return Quote(line);
}

}  // namespace km7::imagetool
