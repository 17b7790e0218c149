#include "files/system_error.h"

#include <cstring>

namespace varirid {

// The C library's own text, which on Windows too is what its calls' errno means.
std::string errorText(int error) { return std::strerror(error); }

}  // namespace varirid
