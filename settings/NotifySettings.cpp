/*
 * Reads the notification keys into NotifySettings and writes back only the keys whose values
 * changed. Numbers go through ParseNumberSetting with each key's range and default, switches
 * accept only "1" and "0", and quiet hours need both times. Writing compares a before and an after
 * copy key by key, so a key that was never touched stays missing and keeps reading as its default.
 */
#include "settings/NotifySettings.h"

#include <string>

#include "settings/SettingsFile.h"

namespace {

// Five digits keep the value at most 99999 while it is built, so the int cannot overflow before
// the range check.
constexpr std::size_t kMaxDigits = 5;

int ReadNumber(const NumberSetting& setting) {
    // A missing key reads as "", which fails the parse, so it gets the same default as a value out
    // of range.
    return ParseNumberSetting(setting, ReadSetting(setting.key, "")).value_or(setting.defaultValue);
}

// "1" and "0"; anything else is the default.
bool ReadSwitch(std::string_view key, bool defaultValue) {
    const std::string text = ReadSetting(key, "");
    if (text == "1") return true;
    if (text == "0") return false;
    return defaultValue;
}

void WriteNumberIfChanged(std::string_view key, int before, int after) {
    if (before != after) WriteSetting(key, std::to_string(after));
}

void WriteSwitchIfChanged(std::string_view key, bool before, bool after) {
    if (before != after) WriteSetting(key, after ? "1" : "0");
}

}  // namespace

std::optional<int> ParseNumberSetting(const NumberSetting& setting, std::string_view text) {
    // Digits only: a sign, blank or decimal point makes the whole text invalid. Leading zeros
    // pass, so "007" in a range of 1 to 10 gives 7.
    if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < setting.min || value > setting.max) return std::nullopt;
    return value;
}

NotifySettings ReadNotifySettings() {
    NotifySettings settings;
    settings.rules.downAfter = ReadNumber(kDownAfterSetting);
    settings.rules.upAfter = ReadNumber(kUpAfterSetting);
    settings.rules.remindMinutes = ReadNumber(kRemindSetting);
    const auto from = ParseClockTime(ReadSetting(kKeyQuietFrom, ""));
    const auto to = ParseClockTime(ReadSetting(kKeyQuietTo, ""));
    // Only a pair that both parse and differ sets quiet hours; a lone time, or "22:00" to "22:00",
    // leaves the rules' defaults.
    if (from && to && *from != *to) {
        settings.rules.quietFrom = *from;
        settings.rules.quietTo = *to;
    }
    settings.desktop = ReadSwitch(kKeyNotifyDesktop, true);
    // Only exactly "1" selects kOnChange; the write side stores the enum's value, 0 or 1, so the
    // two round-trip.
    settings.mailMode =
        ReadSetting(kKeyMailMode, "") == "1" ? MailMode::kOnChange : MailMode::kEveryFailedCheck;
    settings.trayIcon = ReadSwitch(kKeyTrayIcon, true);
    settings.scheduleAtStart = ReadSwitch(kKeyScheduleAtStart, false);
    settings.autostart = ReadSwitch(kKeyAutostart, false);
    settings.confirmQuit = ReadSwitch(kKeyConfirmQuit, true);
    return settings;
}

void WriteChangedNotifySettings(const NotifySettings& before, const NotifySettings& after) {
    WriteNumberIfChanged(kKeyDownAfter, before.rules.downAfter, after.rules.downAfter);
    WriteNumberIfChanged(kKeyUpAfter, before.rules.upAfter, after.rules.upAfter);
    WriteNumberIfChanged(kKeyRemindMinutes, before.rules.remindMinutes, after.rules.remindMinutes);
    const bool quietChanged =
        before.rules.HasQuietHours() != after.rules.HasQuietHours() ||
        (after.rules.HasQuietHours() && (before.rules.quietFrom != after.rules.quietFrom ||
                                         before.rules.quietTo != after.rules.quietTo));
    // WriteFieldSetting removes a key whose formatted text is empty and writes it otherwise.
    // Unchanged hours, including none both before and after, write nothing.
    if (quietChanged) {
        WriteFieldSetting(kKeyQuietFrom, FormatClockTime(after.rules.quietFrom));
        WriteFieldSetting(kKeyQuietTo, FormatClockTime(after.rules.quietTo));
    }
    WriteSwitchIfChanged(kKeyNotifyDesktop, before.desktop, after.desktop);
    WriteNumberIfChanged(kKeyMailMode, static_cast<int>(before.mailMode),
                         static_cast<int>(after.mailMode));
    WriteSwitchIfChanged(kKeyTrayIcon, before.trayIcon, after.trayIcon);
    WriteSwitchIfChanged(kKeyScheduleAtStart, before.scheduleAtStart, after.scheduleAtStart);
    WriteSwitchIfChanged(kKeyAutostart, before.autostart, after.autostart);
    WriteSwitchIfChanged(kKeyConfirmQuit, before.confirmQuit, after.confirmQuit);
}
