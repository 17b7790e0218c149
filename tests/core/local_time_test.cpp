/*
 * Checks that the local clock, read as a count of days, is ahead of or behind UTC by the offset of
 * the zone in TZ. Each case sets TZ, reads the local time between two UTC readings and compares
 * them after adding the offset. TZ belongs to the whole process, so the fixture saves it before a
 * case and puts it back afterwards.
 */
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/local_time.h"

namespace {

void setTimeZone(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone);
    _tzset();
#else
    // Empty stands for no TZ at all, which differs from a TZ set to an empty string. _putenv_s
    // removes the variable on an empty value by itself.
    if (zone[0] == '\0') {
        unsetenv("TZ");
    } else {
        setenv("TZ", zone, 1);
    }
    tzset();
#endif
}

double utcNowInDays() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // 25569 is the day number of 1970-01-01 counted from 1899-12-30, so noon that day gives
    // 25569.5.
    return 25569.0 + static_cast<double>(ms) / 86400000.0;
}

// Fixed offsets without daylight saving, in the TZ notation both C libraries read:
// "XYZ-3" is three hours ahead of UTC.
struct ZoneCase {
    const char* name;
    const char* zone;
    double hoursAheadOfUtc;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.zone; }

class LocalTime : public ::testing::TestWithParam<ZoneCase> {
protected:
    void SetUp() override {
        // Copied, as a later setenv may invalidate the pointer from getenv.
        if (const char* zone = std::getenv("TZ")) saved_ = zone;
    }
    void TearDown() override { setTimeZone(saved_ ? saved_->c_str() : ""); }

private:
    std::optional<std::string> saved_;
};

TEST_P(LocalTime, DaysSince1899FollowTheZone) {
    setTimeZone(GetParam().zone);
    const double before = utcNowInDays();
    const double local = varirid::localNowInDays();
    const double after = utcNowInDays();
    const double offset = GetParam().hoursAheadOfUtc / 24.0;
    const double millisecond = 1.0 / 86400000.0;
    // The two readings bound the local one however long the calls take; the extra millisecond
    // absorbs truncation and rounding.
    EXPECT_GE(local, before + offset - millisecond);
    EXPECT_LE(local, after + offset + millisecond);
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalTime,
                         ::testing::Values(ZoneCase{"Utc", "UTC0", 0.0}, ZoneCase{"ThreeAhead", "XYZ-3", 3.0},
                                           ZoneCase{"FiveAndAHalfBehind", "ABC+5:30", -5.5},
                                           ZoneCase{"ThirteenAhead", "DEF-13", 13.0}),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
