/*
 * Converts paths between UTF-8 strings and the system's own form.
 */
#include "file_path.h"

namespace varirid {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    // The char8_t string makes the library read UTF-8 whatever the local code page.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::FILE* openFile(const std::string& utf8Path, const char* mode) {
#ifdef _WIN32
    // Widening char by char suffices for ASCII mode letters.
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(pathFromUtf8(utf8Path).c_str(), wideMode.c_str());
#else
    return std::fopen(utf8Path.c_str(), mode);
#endif
}

}  // namespace varirid
