#include "files/file_path.h"

#include <io.h>
#include <windows.h>

namespace varirid {

const std::string_view kFolderSeparators = "/\\";

std::string caseFoldedFileName(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::FILE* openFile(const std::string& utf8Path, const char* mode) {
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(pathFromUtf8(utf8Path).c_str(), wideMode.c_str());
}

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

}  // namespace varirid
