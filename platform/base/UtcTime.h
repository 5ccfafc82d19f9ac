// Calendar time as seconds since 1970 in UTC, the one form the program keeps,
// and its local broken-down form for display (the TZ rules of the C library,
// daylight saving included).
#pragma once

#include <cstdint>
#include <ctime>

// Now, in whole seconds since 1970-01-01 00:00:00 UTC.
std::int64_t UtcSecondsNow();

// The local time of utcSeconds, with its offset from UTC in tm_gmtoff.
std::tm LocalTimeOf(std::int64_t utcSeconds);

// The UTC time of utcSeconds.
std::tm UtcTimeOf(std::int64_t utcSeconds);
