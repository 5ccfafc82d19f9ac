// When a host counts as down or up again, how often a lasting outage is
// told again, and the hours of the day in which nobody is to be disturbed.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

struct AlertRules {
    static constexpr int kMinInRow = 1;
    static constexpr int kMaxInRow = 10;
    static constexpr int kMaxRemindMinutes = 1440;
    static constexpr int kNoTime = -1;

    int downAfter = 1;      // failed probes in a row that make a host down
    int upAfter = 1;        // answered probes in a row that make it up
    int remindMinutes = 0;  // 0: no reminders
    // Quiet hours as minutes of the local day, from inclusive to exclusive;
    // they wrap past midnight when to < from. kNoTime (or equal ends): none.
    int quietFrom = kNoTime;
    int quietTo = kNoTime;

    bool HasQuietHours() const;
    // Whether the local time lies in the quiet hours. Only the local clock's
    // hour and minute count, so a day that daylight saving shortens or
    // lengthens keeps the hours as the wall clock shows them.
    bool InQuietHours(const std::tm& local) const;
};

// "HH:MM" or "H:MM" (00:00 to 23:59) as minutes of the day; none for
// anything else.
std::optional<int> ParseClockTime(std::string_view text);
// Minutes of the day as "HH:MM"; empty for kNoTime.
std::string FormatClockTime(int minutes);
