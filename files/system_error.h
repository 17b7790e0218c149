#pragma once

#include <string>

namespace varirid {

// The reason a call to the system failed, as the messages give it after their own text.

// An error number of the C library's calls (errno), on every system: strerror's text.
std::string errorText(int error);

// The code the last failed call of the system's own interface left: errno on POSIX
// systems, GetLastError() on Windows. Taken before any other call, which may change it.
unsigned long lastSystemError();

// That code's text, as the system words it: strerror's on POSIX systems (errorText),
// FormatMessage's on Windows, in UTF-8 and without its closing line break.
std::string systemErrorText(unsigned long code);

}  // namespace varirid
