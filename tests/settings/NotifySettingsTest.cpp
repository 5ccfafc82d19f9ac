// The notification settings: every key's default when missing or out of its
// range, the values read when in range, and writes of only the keys that
// changed.
#include "settings/NotifySettings.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsFile.h"
#include "tests/settings/SettingsDirTest.h"

namespace {

// Seeds the settings file under the [KELMAR32] header and reads its exact bytes back for the write
// tests.
class NotifySettingsTest : public SettingsDirTest {
protected:
    void GivenSettings(std::string_view body) { GivenFile("[KELMAR32]\n" + std::string(body)); }
    std::string Ini() const { return ReadFileBytes(IniPath()); }
};

TEST_F(NotifySettingsTest, MissingKeysReadAsTheDefaults) {
    GivenSettings("TIMER=15\n");
    const NotifySettings s = ReadNotifySettings();
    EXPECT_EQ(s.rules.downAfter, 1);
    EXPECT_EQ(s.rules.upAfter, 1);
    EXPECT_EQ(s.rules.remindMinutes, 0);
    EXPECT_FALSE(s.rules.HasQuietHours());
    EXPECT_TRUE(s.desktop);
    EXPECT_EQ(s.mailMode, MailMode::kEveryFailedCheck);
    EXPECT_TRUE(s.trayIcon);
    EXPECT_FALSE(s.scheduleAtStart);
    EXPECT_FALSE(s.autostart);
    EXPECT_TRUE(s.confirmQuit);
}

TEST_F(NotifySettingsTest, ValuesInRangeAreRead) {
    GivenSettings(
        "DOWNAFTER=10\nUPAFTER=3\nREMINDMIN=1440\nQUIETFROM=22:00\nQUIETTO=6:30\n"
        "NOTIFYDESKTOP=0\nMAILMODE=1\nTRAYICON=0\nSCHEDULEATSTART=1\nAUTOSTART=1\n"
        "CONFIRMQUIT=0\n");
    const NotifySettings s = ReadNotifySettings();
    EXPECT_EQ(s.rules.downAfter, 10);
    EXPECT_EQ(s.rules.upAfter, 3);
    EXPECT_EQ(s.rules.remindMinutes, 1440);
    // Quiet times are read as minutes after midnight, so 22:00 gives 1320 and 6:30 gives 390; a
    // one-digit hour is accepted.
    EXPECT_EQ(s.rules.quietFrom, 22 * 60);
    EXPECT_EQ(s.rules.quietTo, 6 * 60 + 30);
    EXPECT_FALSE(s.desktop);
    // MAILMODE=1 selects mail only when the state changes.
    EXPECT_EQ(s.mailMode, MailMode::kOnChange);
    EXPECT_FALSE(s.trayIcon);
    EXPECT_TRUE(s.scheduleAtStart);
    EXPECT_TRUE(s.autostart);
    EXPECT_FALSE(s.confirmQuit);
}

TEST_F(NotifySettingsTest, ValuesOutOfRangeReadAsTheDefaults) {
    // Each value is just outside its range or not a plain number: DOWNAFTER below 1, UPAFTER above
    // 10, a negative reminder, hour 25, MAILMODE 2, the words "yes" and "true", an empty value and
    // the padded "01" and "00".
    GivenSettings(
        "DOWNAFTER=0\nUPAFTER=11\nREMINDMIN=-5\nQUIETFROM=22:00\nQUIETTO=25:00\n"
        "NOTIFYDESKTOP=yes\nMAILMODE=2\nTRAYICON=\nSCHEDULEATSTART=true\nAUTOSTART=01\n"
        "CONFIRMQUIT=00\n");
    const NotifySettings s = ReadNotifySettings();
    // Out-of-range values fall back to their defaults; they are not clamped to the nearest end, so
    // UPAFTER=11 gives 1, not 10.
    EXPECT_EQ(s.rules.downAfter, 1);
    EXPECT_EQ(s.rules.upAfter, 1);
    EXPECT_EQ(s.rules.remindMinutes, 0);
    // One invalid end (QUIETTO=25:00) is enough for no quiet hours, although QUIETFROM alone is
    // valid.
    EXPECT_FALSE(s.rules.HasQuietHours());
    EXPECT_TRUE(s.desktop);
    EXPECT_EQ(s.mailMode, MailMode::kEveryFailedCheck);
    EXPECT_TRUE(s.trayIcon);
    EXPECT_FALSE(s.scheduleAtStart);
    EXPECT_FALSE(s.autostart);
    EXPECT_TRUE(s.confirmQuit);
}

TEST_F(NotifySettingsTest, EqualQuietEndsAreNoQuietHours) {
    // Both ends are the same minute, spelt 06:00 and 6:00, which counts as no quiet period rather
    // than a whole day.
    GivenSettings("QUIETFROM=06:00\nQUIETTO=6:00\n");
    EXPECT_FALSE(ReadNotifySettings().rules.HasQuietHours());
}

TEST_F(NotifySettingsTest, NumbersParseOnlyAsPlainDigitsInRange) {
    const std::pair<const char*, std::optional<int>> cases[] = {{"1", 1},
                                                                {"10", 10},
                                                                {"010", 10},
                                                                {"0", std::nullopt},
                                                                {"11", std::nullopt},
                                                                {"", std::nullopt},
                                                                {" 3", std::nullopt},
                                                                {"3 ", std::nullopt},
                                                                {"+3", std::nullopt},
                                                                {"3x", std::nullopt},
                                                                {"999999", std::nullopt}};
    // The DOWNAFTER range is 1 to 10: leading zeros are allowed ("010" gives 10), but a sign, a
    // space, a trailing letter, empty text or any value outside the range gives no value.
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseNumberSetting(kDownAfterSetting, text), value) << text;
}

TEST_F(NotifySettingsTest, OnlyTheKeysThatChangedAreWritten) {
    const std::string before = "[KELMAR32]\nTIMER=15\nDOWNAFTER=abc\n";
    GivenSettings("TIMER=15\nDOWNAFTER=abc\n");
    const NotifySettings loaded = ReadNotifySettings();
    // Writing with old equal to new must leave the file byte for byte, so the invalid
    // DOWNAFTER=abc is neither rewritten nor removed.
    WriteChangedNotifySettings(loaded, loaded);
    EXPECT_EQ(Ini(), before);

    NotifySettings changed = loaded;
    changed.rules.upAfter = 2;
    changed.rules.quietFrom = 22 * 60;
    changed.rules.quietTo = 6 * 60;
    changed.mailMode = MailMode::kOnChange;
    changed.confirmQuit = false;
    WriteChangedNotifySettings(loaded, changed);
    // The changed keys are appended after the existing lines, and quiet times are written as HH:MM
    // with a zero-padded hour, so 6 * 60 becomes 06:00.
    EXPECT_EQ(Ini(),
              before + "UPAFTER=2\nQUIETFROM=22:00\nQUIETTO=06:00\nMAILMODE=1\nCONFIRMQUIT=0\n");

    // No quiet hours any more: both keys go.
    NotifySettings quietless = changed;
    // kNoTime at both ends means no quiet hours, so the write removes QUIETFROM and QUIETTO
    // instead of giving them a value, and the other appended keys stay.
    quietless.rules.quietFrom = quietless.rules.quietTo = AlertRules::kNoTime;
    WriteChangedNotifySettings(changed, quietless);
    EXPECT_EQ(Ini(), before + "UPAFTER=2\nMAILMODE=1\nCONFIRMQUIT=0\n");
}

}  // namespace
