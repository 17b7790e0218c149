#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace varirid {

// Paths are UTF-8 strings inside the program. Windows takes them as UTF-16 at the system
// boundary: a narrow path there is read in the local code page and its letters change.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

// What separates folders in a path: Windows takes either slash.
extern const std::string_view kFolderSeparators;

// `name` as the system compares the names of files: Windows' names differ in case, its
// files do not, so there its letters A to Z are made small; elsewhere it stays as it is.
std::string caseFoldedFileName(std::string name);

// std::fopen for a UTF-8 path.
std::FILE* openFile(const std::string& utf8Path, const char* mode);

// Whether `utf8Path` names this process's standard output: "-", one of the names the
// system gives it (/dev/stdout, /dev/fd/1, /proc/self/fd/1), or any other name of the very
// file that standard output is: a terminal, a pipe, the file it was redirected to. Such a
// name is written where standard output stands, never replaced: a file that a shell opened
// for appending, or with text of its own before, must keep what it holds.
bool isStandardOutput(const std::string& utf8Path);

}  // namespace varirid
