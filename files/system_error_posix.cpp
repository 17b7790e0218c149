#include "files/system_error.h"

#include <cerrno>

namespace varirid {

unsigned long lastSystemError() { return static_cast<unsigned long>(errno); }

// The system's calls fail with the C library's error numbers here.
std::string systemErrorText(unsigned long code) { return errorText(static_cast<int>(code)); }

}  // namespace varirid
