// Millisecond tick count and local calendar time, with seams for tests.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "platform/base/WinTypes.h"

// Milliseconds since an arbitrary start, wrapping at 2^32 (CLOCK_MONOTONIC).
DWORD GetTickCount();

// The local broken-down time of now, to the second.
std::tm GetLocalTimeNow();

// Seconds since the epoch (time()), and a wall time as local broken-down
// time in the zone TZ names; what keeps time over days (alerts) uses these.
std::time_t GetWallTimeNow();
std::tm ToLocalTime(std::time_t wall);

// "2001/03/05 09:07:02": the one form of the program's time stamps. The
// year and month are summed wide, so any field a clock hands over prints.
std::string FormatDateTime(const std::tm& local);

// Tests replace either clock; an empty function restores the real one.
void SetTickCountForTesting(std::function<DWORD()> source);
void SetLocalTimeForTesting(std::function<std::tm()> source);
