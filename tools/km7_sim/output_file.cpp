#include "tools/km7_sim/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace km7::simtool {
namespace {

// A full update's trace is some hundred megabytes: written in large blocks.
constexpr std::size_t kStreamBuffer = 1 << 20;

}  // namespace

OutputFile::~OutputFile() { Close(); }

void OutputFile::Open(const std::string& option, const std::string& path) {
    option_ = option;
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd_ < 0) {
        throw std::runtime_error(option + ": cannot write " + path + ": " + std::strerror(errno));
    }
}

void OutputFile::Begin() {
    struct stat status {};
    // Only a regular file has old bytes to drop; a pipe or a terminal takes the output as is.
    if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && ::ftruncate(fd_, 0) != 0) {
        writeError_ = errno;
    }
    stream_ = ::fdopen(fd_, "w");
    if (stream_ == nullptr) {
        writeError_ = errno;
        return;
    }
    std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
}

void OutputFile::Write(std::string_view bytes) {
    if (stream_ == nullptr && writeError_ == 0) {
        Begin();
    }
    if (stream_ != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size() &&
        writeError_ == 0) {
        writeError_ = errno;
    }
}

void OutputFile::Finish() {
    if (!IsOpen()) {
        return;
    }
    Write("");
    if (stream_ != nullptr && std::fflush(stream_) != 0 && writeError_ == 0) {
        writeError_ = errno;
    }
    Close();
    if (writeError_ != 0) {
        throw std::runtime_error(option_ + ": cannot write " + path_ + ": " +
                                 std::strerror(writeError_));
    }
}

void OutputFile::Abandon() {
    if (stream_ == nullptr && created_ && IsOpen()) {
        ::unlink(path_.c_str());
    }
    Close();
}

void OutputFile::Close() {
    if (stream_ != nullptr) {
        std::fclose(stream_);  // closes the descriptor too
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    stream_ = nullptr;
    fd_ = -1;
}

}  // namespace km7::simtool
