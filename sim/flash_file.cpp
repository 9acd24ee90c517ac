/*
 * Loads a chip image from disk into memory and writes one back, turning file errors into a
 * std::runtime_error whose text begins with the path. Loading measures the file first and then
 * insists on getting exactly that many bytes; saving replaces whatever the file held.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "sim/chip_catalog.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {
namespace {

[[noreturn]] void Fail(std::string message) { throw std::runtime_error(std::move(message)); }

}  // namespace

std::vector<BYTE> LoadFlashFile(const std::string& path) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) {
        Fail(path + ": " + (status ? status.message() : std::string("not a regular file")));
    }
    const std::uintmax_t size = std::filesystem::file_size(path, status);
    if (status) {
        Fail(path + ": " + status.message());
    }
    // Checked before the buffer is sized from it, so an oversized file ends in a message and not
    // in a huge allocation.
    if (size > kLargestChipSize) {
        Fail(path + ": " + std::to_string(size) + " bytes, larger than any chip (at most " +
             std::to_string(kLargestChipSize) + ")");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Fail(path + ": " + std::strerror(errno));
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after it was measured fails here too.
    if (static_cast<std::uintmax_t>(file.gcount()) != size) {
        Fail(path + ": read failed");
    }
    return bytes;
}

void SaveFlashFile(const std::string& path, std::span<const BYTE> contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        Fail(path + ": " + std::strerror(errno));
    }
    file.write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
    // Closing flushes what is still buffered, so an error that shows up only then is caught by the
    // test below.
    file.close();
    if (!file) {
        Fail(path + ": write failed");
    }
}

}  // namespace km7::sim
