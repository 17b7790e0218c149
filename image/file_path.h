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
#ifdef _WIN32
inline constexpr std::string_view kFolderSeparators = "/\\";
#else
inline constexpr std::string_view kFolderSeparators = "/";
#endif

// std::fopen for a UTF-8 path.
std::FILE* openFile(const std::string& utf8Path, const char* mode);

}  // namespace varirid
