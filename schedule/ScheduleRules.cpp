#include "schedule/ScheduleRules.h"

#include "platform/base/Atoi.h"
#include "platform/base/Clock.h"

UINT ScheduleTimerPeriod(const std::string& minutesText) {
    const int minutes = Atoi(minutesText);
    // A negative or huge count would wrap the 32-bit period: refused like 0.
    if (minutes < 1 || minutes > kMaxScheduleMinutes) return 0;
    return static_cast<UINT>(minutes) * 60000U;
}

std::string FormatCheckStamp(const std::tm& local, bool errorFound) {
    std::string text = "自動PING:" + FormatDateTime(local);
    if (errorFound) text += kErrorMarker;
    return text;
}
