#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "files/file_path.h"
#include "files/safe_file_system.h"
#include "files/system_error.h"

namespace varirid::safe_file_system {

int duplicateStandardOutput() { return ::_dup(1); }

int64_t positionOf(int fd) { return ::_lseeki64(fd, 0, SEEK_CUR); }

bool appends(int) { return false; }

int createNew(const std::string& path) {
    return ::_wopen(pathFromUtf8(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

int openExisting(const std::string& path) {
    return ::_wopen(pathFromUtf8(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

// Opened as any other file: it does not wait for its reader here.
int openFifo(const std::string& path, bool& nonBlocking) {
    nonBlocking = false;
    return openExisting(path);
}

bool mayWrite(const std::string& path) { return ::_waccess(pathFromUtf8(path).c_str(), 2) == 0; }

void removeFile(const std::string& path) { ::_wunlink(pathFromUtf8(path).c_str()); }

// The file system's errors are the system's own codes here, not errno's, and a loop of
// links is not one of them.
bool isLoopOfLinks(const std::error_code&) { return false; }

// No pwrite here: seek, write, and go back, so that plain writes go on where they were.
int64_t writeAt(int fd, const void* data, std::size_t size, uint64_t offset) {
    const __int64 was = ::_lseeki64(fd, 0, SEEK_CUR);
    if (was < 0 || ::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(size, std::size_t{1} << 30));
    const int written = ::_write(fd, data, chunk);
    const int error = errno;
    if (::_lseeki64(fd, was, SEEK_SET) < 0) return -1;
    errno = error;
    return written;
}

// A file here has no permission bits of that kind to keep.
bool setPermissions(int, unsigned) { return true; }

// rename() does not replace an existing file on Windows; this does, in one step.
std::string replaceFile(const std::string& from, const std::string& to) {
    if (::MoveFileExW(pathFromUtf8(from).c_str(), pathFromUtf8(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    return systemErrorText(lastSystemError());
}

// A write here waits for its reader by itself: there is nothing to pause for.
void waitBriefly(int) {}

}  // namespace varirid::safe_file_system
