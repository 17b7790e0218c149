#include "files/system_error.h"

#include <windows.h>

#include <filesystem>

#include "files/file_path.h"

namespace varirid {

unsigned long lastSystemError() { return ::GetLastError(); }

std::string systemErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 ? std::wstring(text, length) : L"Fehler " + std::to_wstring(code);
    ::LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
    return utf8FromPath(std::filesystem::path(wide));
}

}  // namespace varirid
