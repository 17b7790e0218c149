#include "headless/windows_console.h"

// The arguments are UTF-8 already, and standard output has no text mode to leave.

namespace varirid {

char** utf8Arguments(int, char** argv) { return argv; }

void useBinaryStandardOutput() {}

}  // namespace varirid
