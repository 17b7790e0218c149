#pragma once

#include <ctime>

namespace varirid {

// The local date and time in days since 1899-12-30, to the millisecond.
double localNowInDays();

// The local calendar date and time of `seconds` since 1970, by the system's own call that
// may run beside other threads (one file for each system).
std::tm localCalendar(std::time_t seconds);

}  // namespace varirid
