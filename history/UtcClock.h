// The clock of the history and the metrics: seconds since 1970 in UTC,
// UtcSecondsNow in the program, a test's own clock in tests. It may be called
// from the history's writer thread as well as the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>

using UtcClock = std::function<std::int64_t()>;
