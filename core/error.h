#pragma once

#include <stdexcept>
#include <string>

#include "core/messages.h"

namespace varirid {

// An error the user sees in the program's error box, carrying its German message.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace varirid
