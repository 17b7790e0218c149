#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varirid {

class CommitGroup;

// A file that is written beside its target under a temporary name and renamed over the
// target only once everything is written: a failing write leaves no half-written file and
// keeps the file that was there. An uncommitted file is removed by the destructor.
//
// Some targets are written where they stand, for there is nothing to put in place:
// standard output under any of its names (see isStandardOutput), a device, and a FIFO,
// which is opened when a reader has opened it. Their bytes are out as they are written.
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
    // write() buffered goes first. A target written in place must let the writes take
    // their places: a pipe, a FIFO or a file opened for appending fails, before anything
    // buffered goes out.
    void writeAt(uint64_t offset, const void* data, std::size_t size);
    // Writes what is buffered, closes the file and renames it over the target; in a
    // CommitGroup, the rename waits for the group's.
    void commit();

    const std::string& fullPath() const { return fullPath_; }
    // The name the file has until commit(): the temporary one, or the target's when it is
    // written directly; for another program that writes the file in our place.
    const std::string& writtenPath() const { return direct_ ? fullPath_ : tempPath_; }
    // Whether the target is written directly rather than under a temporary name.
    bool writesDirectly() const { return direct_; }

private:
    friend class CommitGroup;

    void openStandardOutput();
    void openFifo();
    void noteStart();
    void putInPlace();
    void flushBuffer();
    void writeAll(const unsigned char* data, std::size_t size);
    [[noreturn]] void failCreate(int error) const;
    [[noreturn]] void failWrite(int error) const;

    std::string fullPath_;
    std::string tempPath_;
    std::string renameTarget_;  // the file the temporary one replaces: the path, or where its links lead
    int fd_ = -1;
    bool direct_ = false;
    bool waitsForReader_ = false;  // a FIFO, written without blocking so that a wait can end
    uint64_t start_ = 0;           // where the file's first byte goes in a target written in place
    bool placeable_ = true;        // whether writeAt can put bytes at their offsets
    bool replacesFile_ = false;
    unsigned replacedMode_ = 0;
    bool committed_ = false;
    CommitGroup* group_ = nullptr;  // the group that puts this file in place, once complete
    std::vector<unsigned char> buffer_;
    std::size_t used_ = 0;
};

// Files put in place together. While a group is open, SafeFile::commit() on the same thread
// completes its file and closes it but leaves it under its temporary name; the group's
// commit() then renames them all, in the order they were completed. So a write that fails
// in the last of them, on a full disk, leaves every target as it was. A rename can still
// fail half way (the target's folder taken away meanwhile); the files before it stay in
// place. A group left without commit() puts nothing in place: each file goes with its
// SafeFile, as an uncommitted one does.
class CommitGroup {
public:
    CommitGroup();
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    void commit();

private:
    friend class SafeFile;

    std::vector<SafeFile*> files_;
    CommitGroup* outer_;
};

// What a SafeFile calls again and again, a few times a second, while it waits for another
// process: for a reader to open its FIFO, or to take what fills the FIFO. Whatever the
// check throws ends the wait, as an error of the file would; by default there is none and
// the wait lasts. For a program that stops on a signal taken by a thread of its own.
void setWaitCheck(void (*check)());

// Removes the temporary file of every SafeFile not yet put in place, for a process that
// is about to end at once, as on a second Ctrl-C. No SafeFile is put in place or removed
// after this call: it keeps their lock for the rest of the process. Not for a signal
// handler (it locks a mutex); call it from a thread that took the signal with sigwait, or
// from a Windows console handler, which runs on a thread of its own.
void removeTemporaryFilesAtExit();

}  // namespace varirid
