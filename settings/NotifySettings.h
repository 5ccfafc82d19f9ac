// The notification settings of KELMAR32.INI: when a host counts as down or
// up, reminders, quiet hours, the desktop's notifications and tray icon, the
// mail mode, and how the monitoring starts and ends. A missing key, or a
// value out of its range, reads as its default, which keeps the program as
// it always was (the quit question aside, which only a running schedule asks).
#pragma once

#include <optional>
#include <string_view>

#include "alert/AlertRules.h"

inline constexpr std::string_view kKeyDownAfter = "DOWNAFTER";
inline constexpr std::string_view kKeyUpAfter = "UPAFTER";
inline constexpr std::string_view kKeyRemindMinutes = "REMINDMIN";
inline constexpr std::string_view kKeyQuietFrom = "QUIETFROM";
inline constexpr std::string_view kKeyQuietTo = "QUIETTO";
inline constexpr std::string_view kKeyNotifyDesktop = "NOTIFYDESKTOP";
inline constexpr std::string_view kKeyMailMode = "MAILMODE";
inline constexpr std::string_view kKeyTrayIcon = "TRAYICON";
inline constexpr std::string_view kKeyScheduleAtStart = "SCHEDULEATSTART";
inline constexpr std::string_view kKeyAutostart = "AUTOSTART";
inline constexpr std::string_view kKeyConfirmQuit = "CONFIRMQUIT";

// A numeric key with its range and the value a missing or bad one reads as.
struct NumberSetting {
    std::string_view key;
    int min;
    int max;
    int defaultValue;
};

inline constexpr NumberSetting kDownAfterSetting{kKeyDownAfter, AlertRules::kMinInRow,
                                                 AlertRules::kMaxInRow, 1};
inline constexpr NumberSetting kUpAfterSetting{kKeyUpAfter, AlertRules::kMinInRow,
                                               AlertRules::kMaxInRow, 1};
inline constexpr NumberSetting kRemindSetting{kKeyRemindMinutes, 0, AlertRules::kMaxRemindMinutes,
                                              0};

enum class MailMode {
    kEveryFailedCheck = 0,  // a mail after each scheduled check with a failure
    kOnChange = 1,          // a mail only when a scheduled check changed a host's state
};

struct NotifySettings {
    AlertRules rules;     // DOWNAFTER, UPAFTER, REMINDMIN, QUIETFROM, QUIETTO
    bool desktop = true;  // NOTIFYDESKTOP
    MailMode mailMode = MailMode::kEveryFailedCheck;  // MAILMODE
    bool trayIcon = true;                             // TRAYICON
    bool scheduleAtStart = false;                     // SCHEDULEATSTART
    bool autostart = false;                           // AUTOSTART
    bool confirmQuit = true;                          // CONFIRMQUIT
};

// The value when text is plain decimal digits (at most 5) within the range;
// none otherwise.
std::optional<int> ParseNumberSetting(const NumberSetting& setting, std::string_view text);

NotifySettings ReadNotifySettings();

// Writes the keys whose values differ between the two: numbers in decimal,
// switches as "1" or "0", the quiet hours as "HH:MM" (both keys removed when
// there are none).
void WriteChangedNotifySettings(const NotifySettings& before, const NotifySettings& after);
