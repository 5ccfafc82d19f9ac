// Millisecond tick count and local calendar time, with seams for tests.
#pragma once

#include <ctime>
#include <functional>

#include "platform/base/WinTypes.h"

// Milliseconds since an arbitrary start, wrapping at 2^32 (CLOCK_MONOTONIC).
DWORD GetTickCount();

// The local broken-down time of now, to the second.
std::tm GetLocalTimeNow();

// Tests replace either clock; an empty function restores the real one.
void SetTickCountForTesting(std::function<DWORD()> source);
void SetLocalTimeForTesting(std::function<std::tm()> source);
