/*
 * Turns a failed arithmetic check into a thrown Error, so no caller resumes past it.
 */
#include "core/checked_math.h"

namespace varirid::checked {

void raise(const char* message) { throw Error(message); }

}  // namespace varirid::checked
