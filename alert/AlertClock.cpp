/*
 * Reads the system's wall time and converts it to the local broken-down time.
 */
#include "alert/AlertClock.h"

#include "platform/base/Clock.h"

std::time_t CSystemAlertClock::Now() const {
    return GetWallTimeNow();
}

std::tm CSystemAlertClock::ToLocal(std::time_t wall) const {
    return ToLocalTime(wall);
}
