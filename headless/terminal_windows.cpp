/*
 * Both functions query the handle or descriptor under the stream.
 */
#include "headless/terminal.h"

#include <io.h>
#include <windows.h>

namespace varirid {

bool isTerminal(std::FILE* out) { return ::_isatty(::_fileno(out)) != 0; }

int terminalColumns(std::FILE* out) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(out)));
    if (!::GetConsoleScreenBufferInfo(handle, &info)) return 0;
    // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace varirid
