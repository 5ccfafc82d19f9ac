/*
 * Reads the realtime clock as whole seconds, dropping nanoseconds, and breaks a seconds count into
 * local or UTC calendar fields through the reentrant C calls.
 */
#include "platform/base/UtcTime.h"

#include <time.h>

std::int64_t UtcSecondsNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
}

std::tm LocalTimeOf(std::int64_t utcSeconds) {
    const auto t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::tm UtcTimeOf(std::int64_t utcSeconds) {
    const auto t = static_cast<std::time_t>(utcSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return utc;
}
