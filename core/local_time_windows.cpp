/*
 * Converts through localtime_s, which takes the result first, then the time.
 */
#include "core/local_time.h"

namespace varirid {

std::tm localCalendar(std::time_t seconds) {
    std::tm local{};
    localtime_s(&local, &seconds);
    return local;
}

}  // namespace varirid
