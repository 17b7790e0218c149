/*
 * Both answers come from the descriptor under the stream; a width query that fails gives 0
 * columns.
 */
#include "headless/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace varirid {

bool isTerminal(std::FILE* out) { return ::isatty(::fileno(out)) == 1; }

int terminalColumns(std::FILE* out) {
    winsize size{};
    if (::ioctl(::fileno(out), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace varirid
