#include "core/local_time.h"

#include <chrono>

namespace varirid {

double localNowInDays() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    const std::tm local = localCalendar(seconds);
    // The local date and time read as if they were UTC gives the local count without a
    // time-zone offset field, which not every C library has.
    const sys_days day = year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
    const long long localSeconds = static_cast<long long>(day.time_since_epoch().count()) * 86400 +
                                   local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const long long localMs = localSeconds * 1000 + (ms - static_cast<long long>(seconds) * 1000);
    constexpr double kUnixEpochInDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
    return kUnixEpochInDays + static_cast<double>(localMs) / 86400000.0;
}

}  // namespace varirid
