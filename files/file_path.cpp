#include "files/file_path.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace varirid {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::FILE* openFile(const std::string& utf8Path, const char* mode) {
#ifdef _WIN32
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(pathFromUtf8(utf8Path).c_str(), wideMode.c_str());
#else
    return std::fopen(utf8Path.c_str(), mode);
#endif
}

#ifdef _WIN32
namespace {

// The volume and the file index of an open file: what makes it that file, whatever its name.
bool fileIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    return handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK &&
           ::GetFileInformationByHandle(handle, &info) != 0;
}

}  // namespace

bool isStandardOutput(const std::string& utf8Path) {
    if (utf8Path == "-") return true;
    BY_HANDLE_FILE_INFORMATION out{};
    if (!fileIdentity(reinterpret_cast<HANDLE>(::_get_osfhandle(1)), out)) return false;
    // Opened for nothing but its attributes, and shared every way: the shell holds it open.
    const HANDLE file = ::CreateFileW(pathFromUtf8(utf8Path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION named{};
    const bool same = fileIdentity(file, named) && named.dwVolumeSerialNumber == out.dwVolumeSerialNumber &&
                      named.nFileIndexHigh == out.nFileIndexHigh && named.nFileIndexLow == out.nFileIndexLow;
    ::CloseHandle(file);
    return same;
}
#else
bool isStandardOutput(const std::string& utf8Path) {
    // By name even when standard output is closed: a write there then fails as the
    // program's own standard output does, rather than creating a file of that name.
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        if (utf8Path == name) return true;
    }
    struct stat out{};
    struct stat named{};
    return ::fstat(1, &out) == 0 && ::stat(utf8Path.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
           out.st_ino == named.st_ino;
}
#endif

}  // namespace varirid
