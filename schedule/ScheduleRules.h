// The rules of the periodic check that need no window: the timer's period
// from the interval text, and the stamp a check leaves in the status line.
#pragma once

#include <ctime>
#include <string>

#include "platform/base/WinTypes.h"

// The schedule timer's identifier on the monitor window.
inline constexpr UINT kScheduleTimerId = 1114112;  // 0x110000

// Longest interval whose period (minutes x 60000 ms) the timer can hold.
inline constexpr int kMaxScheduleMinutes = 35791;

inline constexpr const char* kIntervalMessage = "自動チェックの間隔を指定してください";
inline constexpr const char* kErrorMarker = " <--- ERROR Found!!! --->";
inline constexpr const char* kSendingMailStatus = "現在ログメールを送信中です";

// The timer period in milliseconds for the interval text read as atoi reads
// it; 0 when the interval is refused (0, no digits, or outside 1..35791).
UINT ScheduleTimerPeriod(const std::string& minutesText);

// "自動PING:YYYY/MM/DD hh:mm:ss", with the error marker when a host failed.
std::string FormatCheckStamp(const std::tm& local, bool errorFound);
