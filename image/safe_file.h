#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varirid {

// A file that is written beside its target under a temporary name and renamed over the
// target only once everything is written: a failing write leaves no half-written file and
// keeps the file that was there. An uncommitted file is removed by the destructor.
//
// Errors are varirid::Error with the full path of the target and the system's reason:
// "Datei "<path>" kann nicht erstellt werden. <reason>" when the file cannot be created or
// put in place, "Datei "<path>" kann nicht geschrieben werden. <reason>" when a write fails.
class SafeFile {
public:
    explicit SafeFile(const std::string& path);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    void write(const void* data, std::size_t size);
    // Writes at a byte offset of its own, for a format whose parts come out of order; what
    // write() buffered goes first.
    void writeAt(uint64_t offset, const void* data, std::size_t size);
    // Writes what is buffered, closes the file and renames it over the target.
    void commit();

    const std::string& fullPath() const { return fullPath_; }

private:
    void flushBuffer();
    void writeAll(const unsigned char* data, std::size_t size);
    [[noreturn]] void failCreate(int error) const;
    [[noreturn]] void failWrite(int error) const;

    std::string fullPath_;
    std::string tempPath_;
    int fd_ = -1;
    bool replacesFile_ = false;
    unsigned replacedMode_ = 0;
    bool committed_ = false;
    std::vector<unsigned char> buffer_;
    std::size_t used_ = 0;
};

}  // namespace varirid
