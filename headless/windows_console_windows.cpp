/*
 * Rebuilds the argument list from the system's wide command line, and takes standard output out of
 * text mode.
 */
#include "headless/windows_console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/file_path.h"

namespace varirid {

char** utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) return argv;
    // Static, because the returned pointers must outlive the call.
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    for (int i = 0; i < count; ++i) texts.push_back(utf8FromPath(std::filesystem::path(wide[i])));
    ::LocalFree(wide);
    // Taken only once texts is complete: growing it could move the strings.
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers.data();
}

void useBinaryStandardOutput() { ::_setmode(::_fileno(stdout), _O_BINARY); }

}  // namespace varirid
