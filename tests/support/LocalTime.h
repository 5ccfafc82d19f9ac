// A local broken-down time for fixed clocks in tests.
#pragma once

#include <ctime>

inline std::tm LocalTime(int year, int month, int day, int hour, int minute, int second,
                         long offsetSeconds = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_gmtoff = offsetSeconds;
    return t;
}
