#pragma once

#include <cstdio>

namespace varirid {

// Whether `out` is a terminal (on Windows, a console).
bool isTerminal(std::FILE* out);

// The width in columns of the terminal `out` is, or 0 when it cannot be asked.
int terminalColumns(std::FILE* out);

}  // namespace varirid
