// The settings file KELMAR32.INI in the current directory: section KELMAR32,
// its keys, and the host list store kept in it. Values are UTF-8 here and
// CP932 in the file. Every read takes at most 255 CP932 bytes; every write
// before the path is formed, or after forming it failed, does nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kSettingsSection = "KELMAR32";
inline constexpr std::string_view kKeyCount = "COUNT";
inline constexpr std::string_view kKeyTimer = "TIMER";
inline constexpr std::string_view kKeyTo = "TO";
inline constexpr std::string_view kKeyFrom = "FROM";
inline constexpr std::string_view kKeySmtp = "SMTP";
inline constexpr std::string_view kKeySubject = "SUBJECT";
inline constexpr std::string_view kKeyEmailSwitch = "EMAILSW";
// The mail settings of our own advanced dialog; missing keys keep the plain
// dialogue to port 25.
inline constexpr std::string_view kKeySmtpPort = "SMTPPORT";
inline constexpr std::string_view kKeySmtpSecurity = "SMTPSECURITY";
inline constexpr std::string_view kKeySmtpUser = "SMTPUSER";
inline constexpr std::string_view kKeySmtpCaFile = "SMTPCAFILE";
// 1: a name with addresses of both families is probed on IPv6; missing or
// anything else keeps IPv4.
inline constexpr std::string_view kKeyPreferIPv6 = "PREFERIPV6";

// Every read goes through a buffer of this many bytes, terminating zero included.
inline constexpr std::size_t kSettingBufferSize = 256;

// The current directory is taken into a buffer of this many bytes; the whole
// path with its terminating zero must fit it.
inline constexpr std::size_t kSettingsPathBufferSize = 2080;

// Forms the settings path once: the current directory, then "/KELMAR32.INI",
// appended even when the directory ends in "/" (so "/" gives "//KELMAR32.INI").
// When the directory cannot be found or the path would not fit the buffer,
// the path stays empty and the settings are neither read nor written. The
// temporary files of earlier writers that died mid-write are removed.
void FormSettingsPath();

// The formed path; empty until FormSettingsPath has run.
const std::string& SettingsPath();

void ResetSettingsPathForTesting();

// The value of key, or defaultValue when missing, cut to 255 CP932 bytes.
std::string ReadSetting(std::string_view key, std::string_view defaultValue);

// Writes value (whole, even beyond 255 bytes) under key. False when the write failed.
bool WriteSetting(std::string_view key, const std::string& value);

// Removes key. False when the file could not be rewritten.
bool RemoveSetting(std::string_view key);

// The write of a mail field (TO, FROM, SMTP, SUBJECT): a non-empty text is
// written, an empty one removes the key. TIMER is written with WriteSetting,
// also when empty.
bool WriteFieldSetting(std::string_view key, const std::string& text);

// The key of host entry number: "KELMAR%d", a minus sign included.
std::string HostEntryKey(int number);

// The host entries 1 to COUNT in ascending number, holes (missing or empty)
// skipped; keys above COUNT are ignored and COUNT of 0 or less gives none.
// One read of the file, whatever COUNT says.
std::vector<std::string> LoadHostEntries();

// Stores text (an empty text as an empty value) as entry COUNT + 1 and writes
// COUNT + 1. When COUNT is already the largest int, no entry a load could
// reach is left: nothing is written and the result is false.
bool AppendHostEntry(const std::string& text);

// Removes every entry 1 to COUNT whose value, as a load reads it, equals text
// byte for byte; COUNT is not written. False when the file could not be
// rewritten.
bool RemoveHostEntries(const std::string& text);
