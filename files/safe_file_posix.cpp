#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/safe_file_system.h"
#include "files/system_error.h"

namespace varirid::safe_file_system {

int duplicateStandardOutput() { return ::fcntl(1, F_DUPFD_CLOEXEC, 0); }

int64_t positionOf(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

bool appends(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_APPEND) != 0;
}

int createNew(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

int openExisting(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }

// A FIFO's open would wait for its reader where nothing can end the wait.
int openFifo(const std::string& path, bool& nonBlocking) {
    nonBlocking = true;
    return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

bool mayWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

bool isLoopOfLinks(const std::error_code& error) { return error.value() == ELOOP; }

int64_t writeAt(int fd, const void* data, std::size_t size, uint64_t offset) {
    return ::pwrite(fd, data, size, static_cast<off_t>(offset));
}

bool setPermissions(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)) == 0; }

std::string replaceFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::string() : errorText(errno);
}

void waitBriefly(int fd) {
    constexpr int kPauseMs = 50;
    if (fd < 0) {
        ::poll(nullptr, 0, kPauseMs);
    } else {
        pollfd writable{fd, POLLOUT, 0};
        ::poll(&writable, 1, kPauseMs);
    }
}

}  // namespace varirid::safe_file_system
