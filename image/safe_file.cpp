#include "safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "error.h"

namespace varirid {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::string absolutePath(const std::string& path) {
    std::error_code error;
    const auto full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

// A name of this process's own; a leftover of an earlier process with the same id is
// stepped over by the caller.
std::string tempNameIn(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    return (std::filesystem::path(folder) /
            (".varirid-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp"))
        .string();
}

}  // namespace

SafeFile::SafeFile(const std::string& path) : fullPath_(absolutePath(path)) {
    // The target must be a file we may replace: a folder of that name, or a file without
    // the right to write, fails here as it would when opened in place.
    struct stat target{};
    if (::stat(fullPath_.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) failCreate(EISDIR);
        if (::access(fullPath_.c_str(), W_OK) != 0) failCreate(errno);
        replacesFile_ = true;
        replacedMode_ = target.st_mode & 07777u;
    }
    buffer_.resize(kBufferSize);
    const std::string folder = std::filesystem::path(fullPath_).parent_path().string();
    for (unsigned attempt = 0;; ++attempt) {
        tempPath_ = tempNameIn(folder);
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        if (errno != EEXIST || attempt == 100) failCreate(errno);
    }
}

SafeFile::~SafeFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void SafeFile::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (used_ + size <= buffer_.size()) {
        std::memcpy(buffer_.data() + used_, bytes, size);
        used_ += size;
        return;
    }
    flushBuffer();
    if (size >= buffer_.size()) {
        writeAll(bytes, size);
    } else {
        std::memcpy(buffer_.data(), bytes, size);
        used_ = size;
    }
}

void SafeFile::writeAt(uint64_t offset, const void* data, std::size_t size) {
    flushBuffer();
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            failWrite(errno);
        }
        if (written == 0) failWrite(EIO);
        bytes += written;
        offset += static_cast<uint64_t>(written);
        size -= static_cast<std::size_t>(written);
    }
}

void SafeFile::commit() {
    flushBuffer();
    // A replaced file keeps its permissions; a new one gets the usual 0666 less the umask.
    if (replacesFile_ && ::fchmod(fd_, replacedMode_) != 0) failWrite(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failWrite(errno);
    if (::rename(tempPath_.c_str(), fullPath_.c_str()) != 0) failCreate(errno);
    committed_ = true;
}

void SafeFile::flushBuffer() {
    if (used_ == 0) return;
    const std::size_t size = used_;
    used_ = 0;
    writeAll(buffer_.data(), size);
}

void SafeFile::writeAll(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            failWrite(errno);
        }
        if (written == 0) failWrite(EIO);  // a regular file never takes nothing; do not spin
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void SafeFile::failCreate(int error) const {
    throw Error(messages::cannotCreateFile(fullPath_, std::strerror(error)));
}

void SafeFile::failWrite(int error) const {
    throw Error(messages::cannotWriteFile(fullPath_, std::strerror(error)));
}

}  // namespace varirid
