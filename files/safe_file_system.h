#pragma once

// The system calls of SafeFile, one file for each system: wide paths and binary files on
// Windows (in text mode every line feed in a picture would gain a carriage return). Each
// fails as the C library's calls do, with -1 (or false) and errno, unless it says otherwise.

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace varirid::safe_file_system {

// A descriptor of its own for standard output, not handed to the programs this one starts.
int duplicateStandardOutput();
int64_t positionOf(int fd);
// Whether every write to `fd` goes to the file's end, whatever its offset.
bool appends(int fd);
// A new file, for writing; it fails with EEXIST where there is one of that name.
int createNew(const std::string& path);
int openExisting(const std::string& path);
// Opens the FIFO `path` for writing without waiting for its reader where the system's open
// would wait for one: then it fails with ENXIO while there is none, and `nonBlocking` says
// that the writes do not wait either (a full FIFO fails with EAGAIN).
int openFifo(const std::string& path, bool& nonBlocking);
bool mayWrite(const std::string& path);
void removeFile(const std::string& path);
// Whether looking up a name failed on a loop of symbolic links.
bool isLoopOfLinks(const std::error_code& error);
// Writes at `offset` of the file, leaving the offset of the plain writes where it was: the
// bytes written (at most `size`), or -1.
int64_t writeAt(int fd, const void* data, std::size_t size, uint64_t offset);
// Gives the open file these permission bits (07777); false on failure.
bool setPermissions(int fd, unsigned mode);
// Renames `from` over `to`, replacing a file there in one step: "" when done, otherwise the
// system's reason.
std::string replaceFile(const std::string& from, const std::string& to);
// Pauses a wait on another process for a few milliseconds, or until `fd` (when not -1)
// takes writes again.
void waitBriefly(int fd);

}  // namespace varirid::safe_file_system
