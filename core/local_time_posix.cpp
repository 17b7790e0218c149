/*
 * Fills a local std::tm through localtime_r, without a shared buffer.
 */
#include "core/local_time.h"

namespace varirid {

std::tm localCalendar(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace varirid
