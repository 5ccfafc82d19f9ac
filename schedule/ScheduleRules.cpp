#include "schedule/ScheduleRules.h"

#include <cstdio>

#include "platform/base/Atoi.h"

UINT ScheduleTimerPeriod(const std::string& minutesText) {
    const int minutes = Atoi(minutesText);
    // A negative or huge count would wrap the 32-bit period: refused like 0.
    if (minutes < 1 || minutes > kMaxScheduleMinutes) return 0;
    return static_cast<UINT>(minutes) * 60000U;
}

std::string FormatCheckStamp(const std::tm& local, bool errorFound) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "自動PING:%.4d/%.2d/%.2d %.2d:%.2d:%.2d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    std::string text = stamp;
    if (errorFound) text += kErrorMarker;
    return text;
}
