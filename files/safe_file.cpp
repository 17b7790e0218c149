#include "files/safe_file.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/error.h"
#include "files/file_path.h"
#include "files/safe_file_system.h"
#include "files/system_error.h"

namespace varirid {

using namespace safe_file_system;

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::string absolutePath(const std::string& path) {
    std::error_code error;
    const auto full = std::filesystem::absolute(pathFromUtf8(path), error);
    return error ? path : utf8FromPath(full);
}

// A name of this process's own; a leftover of an earlier process with the same id is
// stepped over by the caller.
std::string tempNameIn(const std::filesystem::path& folder) {
    static std::atomic<unsigned> counter{0};
    return utf8FromPath(folder / (".varirid-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(counter.fetch_add(1)) + ".tmp"));
}

// The temporary names of the files not yet put in place, for removeTemporaryFilesAtExit.
// Held in a registry that is never destroyed: a signal may come while the process exits.
struct Registry {
    std::mutex mutex;
    std::vector<const std::string*> names;
};

Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

void forget(const std::string* name) {
    auto& names = registry().names;
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

// The file that `path` names once every symbolic link on its last part is followed; a
// link to a file not yet there gives that file's name. The caller has refused a loop of
// links already, by the system's own lookup of the name.
std::filesystem::path linkTarget(std::filesystem::path path) {
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

std::atomic<void (*)()> waitCheck{nullptr};

// One turn of a wait on another process: the check, which may end it, and a pause.
void waitAWhile(int fd) {
    if (const auto check = waitCheck.load()) check();
    waitBriefly(fd);
}

// The group whose commit() puts the files of this thread in place.
thread_local CommitGroup* openGroup = nullptr;

}  // namespace

void setWaitCheck(void (*check)()) { waitCheck.store(check); }

SafeFile::SafeFile(const std::string& path) : fullPath_(path == "-" ? path : absolutePath(path)) {
    buffer_.resize(kBufferSize);
    if (isStandardOutput(path)) {
        openStandardOutput();
        return;
    }
    // The target must be a file we may replace: a folder of that name, or a file without
    // the right to write, fails here as it would when opened in place.
    std::error_code statusError;
    const auto target = std::filesystem::status(pathFromUtf8(fullPath_), statusError);
    // A loop of links names no file to make either: the rename would put a plain file in
    // place of one of the links.
    if (statusError && isLoopOfLinks(statusError)) failCreate(ELOOP);
    if (std::filesystem::exists(target)) {
        if (std::filesystem::is_directory(target)) failCreate(EISDIR);
        if (!mayWrite(fullPath_)) failCreate(errno);
        if (!std::filesystem::is_regular_file(target)) {
            // A device or a FIFO: renaming a file over it would put a plain file in its
            // place.
            direct_ = true;
            if (std::filesystem::is_fifo(target)) {
                openFifo();
                return;
            }
            for (;;) {
                fd_ = openExisting(fullPath_);
                if (fd_ >= 0) break;
                if (errno != EINTR) failCreate(errno);
            }
            noteStart();
            return;
        }
        replacesFile_ = true;
        replacedMode_ = static_cast<unsigned>(target.permissions()) & 07777u;
    }
    // Beside the file a link leads to, so that the rename replaces that file and keeps the link.
    const auto file = linkTarget(pathFromUtf8(fullPath_));
    renameTarget_ = utf8FromPath(file);
    const auto folder = file.parent_path();
    auto& known = registry();
    const std::lock_guard lock(known.mutex);
    for (unsigned attempt = 0;; ++attempt) {
        tempPath_ = tempNameIn(folder);
        fd_ = createNew(tempPath_);
        if (fd_ >= 0) break;
        if (errno != EEXIST || attempt == 100) {
            const int error = errno;
            tempPath_.clear();
            failCreate(error);
        }
    }
    known.names.push_back(&tempPath_);
}

// Written where standard output stands, through a copy of its descriptor: its offset and
// its appending are the shell's, so what is there before stays.
void SafeFile::openStandardOutput() {
    direct_ = true;
    std::fflush(stdout);  // what the program printed there comes first
    fd_ = duplicateStandardOutput();
    if (fd_ < 0) failCreate(errno);
    noteStart();
}

// A FIFO's open would wait for its reader where nothing can end the wait: it is tried
// without waiting, again and again, and its writes wait the same way.
void SafeFile::openFifo() {
    for (;;) {
        fd_ = safe_file_system::openFifo(fullPath_, waitsForReader_);
        if (fd_ >= 0) break;
        if (!waitsForReader_) failCreate(errno);  // opened as any file: it does not wait
        if (errno == ENXIO) {
            waitAWhile(-1);  // no reader yet
        } else if (errno != EINTR) {
            failCreate(errno);
        }
    }
    noteStart();
}

void SafeFile::noteStart() {
    const int64_t position = positionOf(fd_);
    placeable_ = position >= 0 && !appends(fd_);
    start_ = position >= 0 ? static_cast<uint64_t>(position) : 0;
}

SafeFile::~SafeFile() {
    if (group_ != nullptr) {
        auto& files = group_->files_;
        files.erase(std::remove(files.begin(), files.end(), this), files.end());
    }
    if (fd_ >= 0) ::close(fd_);
    if (direct_ || tempPath_.empty()) return;
    auto& known = registry();
    const std::lock_guard lock(known.mutex);
    if (!committed_) removeFile(tempPath_);
    forget(&tempPath_);
}

void SafeFile::write(const void* data, std::size_t size) {
    if (size == 0) return;  // `data` may be null then, as an empty vector's is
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
    if (!placeable_) failWrite(ESPIPE);
    flushBuffer();
    offset += start_;
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const int64_t written = safe_file_system::writeAt(fd_, bytes, size, offset);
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
    if (replacesFile_ && !setPermissions(fd_, replacedMode_)) failWrite(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failWrite(errno);
    if (direct_) {
        committed_ = true;
        return;
    }
    if (openGroup != nullptr) {
        group_ = openGroup;
        group_->files_.push_back(this);
        return;
    }
    putInPlace();
}

void SafeFile::putInPlace() {
    auto& known = registry();
    const std::lock_guard lock(known.mutex);
    const std::string reason = replaceFile(tempPath_, renameTarget_);
    if (!reason.empty()) throw Error(messages::cannotCreateFile(fullPath_, reason));
    committed_ = true;
}

CommitGroup::CommitGroup() : outer_(openGroup) { openGroup = this; }

CommitGroup::~CommitGroup() {
    if (openGroup == this) openGroup = outer_;
    for (SafeFile* file : files_) file->group_ = nullptr;
}

void CommitGroup::commit() {
    openGroup = outer_;
    while (!files_.empty()) {
        SafeFile* const file = files_.front();
        files_.erase(files_.begin());
        file->group_ = nullptr;
        file->putInPlace();
    }
}

void SafeFile::flushBuffer() {
    if (used_ == 0) return;
    const std::size_t size = used_;
    used_ = 0;
    writeAll(buffer_.data(), size);
}

void SafeFile::writeAll(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        // One call writes at most 1 GiB: Windows counts in an unsigned int.
        const auto written = ::write(fd_, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
        if (written < 0) {
            if (errno == EINTR) continue;
            if (waitsForReader_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                waitAWhile(fd_);  // the FIFO is full
                continue;
            }
            failWrite(errno);
        }
        if (written == 0) failWrite(EIO);  // a regular file never takes nothing; do not spin
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void removeTemporaryFilesAtExit() {
    auto& known = registry();
    known.mutex.lock();  // never unlocked: nothing is put in place from here on
    for (const std::string* name : known.names) removeFile(*name);
    known.names.clear();
}

void SafeFile::failCreate(int error) const {
    throw Error(messages::cannotCreateFile(fullPath_, errorText(error)));
}

void SafeFile::failWrite(int error) const {
    throw Error(messages::cannotWriteFile(fullPath_, errorText(error)));
}

}  // namespace varirid
