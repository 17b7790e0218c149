#pragma once

#include <optional>

namespace varirid {

// The bytes this process can still have without the system ending it, where that is known:
// Linux hands out memory it may not have and kills the process that touches too much, so
// there it is what the system reports available (memory and swap), less where a control
// group sets a lower limit. Elsewhere, nullopt: a request the system cannot meet fails.
std::optional<double> availableMemory();

}  // namespace varirid
