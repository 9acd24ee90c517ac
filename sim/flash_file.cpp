#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "sim/chip_catalog.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {
namespace {

bool Fail(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
    return false;
}

}  // namespace

bool LoadFlashFile(const std::string& path, std::vector<BYTE>* contents, std::string* error) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) {
        return Fail(error,
                    path + ": " + (status ? status.message() : std::string("not a regular file")));
    }
    const std::uintmax_t size = std::filesystem::file_size(path, status);
    if (status) {
        return Fail(error, path + ": " + status.message());
    }
    if (size > kLargestChipSize) {
        return Fail(error, path + ": " + std::to_string(size) +
                               " bytes, larger than any chip (at most " +
                               std::to_string(kLargestChipSize) + ")");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Fail(error, path + ": " + std::strerror(errno));
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uintmax_t>(file.gcount()) != size) {
        return Fail(error, path + ": read failed");
    }
    *contents = std::move(bytes);
    return true;
}

bool SaveFlashFile(const std::string& path, std::span<const BYTE> contents, std::string* error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return Fail(error, path + ": " + std::strerror(errno));
    }
    file.write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
    file.close();
    if (!file) {
        return Fail(error, path + ": write failed");
    }
    return true;
}

}  // namespace km7::sim
