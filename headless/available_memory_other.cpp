#include "headless/available_memory.h"

// A system that does not hand out more memory than it has: a request it cannot meet fails,
// so nothing needs to be known beforehand.

namespace varirid {

std::optional<double> availableMemory() { return std::nullopt; }

}  // namespace varirid
