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
    // The name the file has until commit(): the temporary one, or the target's when it is
    // written directly; for another program that writes the file in our place.
    const std::string& writtenPath() const { return direct_ ? fullPath_ : tempPath_; }
    // Whether the target is written directly rather than under a temporary name.
    bool writesDirectly() const { return direct_; }

private:
    void flushBuffer();
    void writeAll(const unsigned char* data, std::size_t size);
    [[noreturn]] void failCreate(int error) const;
    [[noreturn]] void failWrite(int error) const;

    std::string fullPath_;
    std::string tempPath_;
    std::string renameTarget_;  // the file the temporary one replaces: the path, or where its links lead
    int fd_ = -1;
    bool direct_ = false;
    bool replacesFile_ = false;
    unsigned replacedMode_ = 0;
    bool committed_ = false;
    std::vector<unsigned char> buffer_;
    std::size_t used_ = 0;
};

// Removes the temporary file of every SafeFile not yet put in place, for a process that
// is about to end at once, as on a second Ctrl-C. No SafeFile is put in place or removed
// after this call: it keeps their lock for the rest of the process. Not for a signal
// handler (it locks a mutex); call it from a thread that took the signal with sigwait, or
// from a Windows console handler, which runs on a thread of its own.
void removeTemporaryFilesAtExit();

}  // namespace varirid
