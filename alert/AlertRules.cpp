/*
 * Decides whether a local time lies in the quiet hours, and converts between minutes of the day
 * and "H:MM" text.
 */
#include "alert/AlertRules.h"

#include <cstdio>

namespace {

constexpr int kMinutesPerDay = 24 * 60;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool AlertRules::HasQuietHours() const {
    const auto valid = [](int m) { return m >= 0 && m < kMinutesPerDay; };
    // Equal ends mean no quiet hours at all, not a whole day of them.
    return valid(quietFrom) && valid(quietTo) && quietFrom != quietTo;
}

bool AlertRules::InQuietHours(const std::tm& local) const {
    if (!HasQuietHours()) return false;
    const int minute = local.tm_hour * 60 + local.tm_min;
    // The hours wrap when from > to. For 22:00 to 06:00 (1320 to 360), 23:30 (1410) and 05:59
    // (359) are quiet, while 06:00 (360) is not.
    if (quietFrom < quietTo) return minute >= quietFrom && minute < quietTo;
    return minute >= quietFrom || minute < quietTo;
}

std::optional<int> ParseClockTime(std::string_view text) {
    const std::size_t colon = text.find(':');
    // The colon must sit at index 1 or 2 with exactly two characters after it: "7:05" and "07:05"
    // pass, but "007:05" and "7:5" fail.
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != colon && !IsDigit(text[i])) return std::nullopt;
    }
    int hour = 0;
    for (std::size_t i = 0; i < colon; ++i) hour = hour * 10 + (text[i] - '0');
    const int minute = (text[colon + 1] - '0') * 10 + (text[colon + 2] - '0');
    if (hour > 23 || minute > 59) return std::nullopt;
    return hour * 60 + minute;
}

std::string FormatClockTime(int minutes) {
    // kNoTime and any other out-of-range value give empty text; 545 gives "09:05".
    if (minutes < 0 || minutes >= kMinutesPerDay) return "";
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}
