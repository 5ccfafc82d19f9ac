/*
 * Keeps the settings file's path in one shared string and sends each key read, write and removal
 * through the profile functions with section KELMAR32 and that path. The host list lives in the
 * same section as COUNT and entries KELMAR1, KELMAR2 and so on. Loading and removing read the
 * section once, keep only keys spelled exactly as an entry key numbered 1 to COUNT, and order them
 * by number.
 */
#include "settings/SettingsFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <utility>

#include "platform/base/Atoi.h"
#include "platform/text/IniText.h"
#include "platform/text/Profile.h"
#include "platform/text/ProfileFile.h"

namespace {

constexpr std::string_view kFileName = "/KELMAR32.INI";
constexpr std::string_view kHostKeyPrefix = "KELMAR";

std::string& PathStorage() {
    // Shared by FormSettingsPath, SettingsPath and the test reset; empty means not formed.
    static std::string path;
    return path;
}

using SectionEntries = std::vector<std::pair<std::string, std::string>>;

SectionEntries ReadSettingsSection() {
    return GetPrivateProfileSection(kSettingsSection, kSettingBufferSize, SettingsPath());
}

// COUNT as the host list store reads it: atoi of the stored text, "0" when missing.
int CountOf(const SectionEntries& entries) {
    const auto count = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
        return EqualsIgnoreAsciiCase(entry.first, kKeyCount);
    });
    // The first COUNT key in the section's order, matched without ASCII case.
    return Atoi(count == entries.end() ? "0" : count->second);
}

bool IsDecimalWithoutLeadingZero(std::string_view digits) {
    // Rejects "" and any leading zero, so "KELMAR01" and "KELMAR0" are not entries and each match
    // is a number of 1 or more, spelled as HostEntryKey spells it.
    return !digits.empty() && digits.front() != '0' &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number n when key is exactly HostEntryKey(n) for some n of 1 or more
// (ASCII case ignored, as key lookups do), otherwise nullopt.
std::optional<int> HostEntryNumber(std::string_view key) {
    if (key.size() <= kHostKeyPrefix.size()) return std::nullopt;
    if (!EqualsIgnoreAsciiCase(key.substr(0, kHostKeyPrefix.size()), kHostKeyPrefix)) {
        return std::nullopt;
    }
    const std::string_view digits = key.substr(kHostKeyPrefix.size());
    if (!IsDecimalWithoutLeadingZero(digits)) return std::nullopt;
    int number = 0;
    const char* end = digits.data() + digits.size();
    const auto parsed = std::from_chars(digits.data(), end, number);
    // Digits beyond int, e.g. "KELMAR99999999999", make from_chars fail, so such a key is skipped
    // rather than wrapped.
    if (parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;  // beyond int
    return number;
}

struct NumberedEntry {
    int number;
    const std::pair<std::string, std::string>* entry;
};

// The section's host entries numbered 1 to COUNT, ascending. Keys are unique
// in entries, so no number occurs twice.
std::vector<NumberedEntry> HostEntriesInRange(const SectionEntries& entries) {
    const int count = CountOf(entries);
    std::vector<NumberedEntry> hosts;
    for (const auto& entry : entries) {
        const auto number = HostEntryNumber(entry.first);
        // A COUNT of 0 or less lets no entry through. The stored pointers point into entries,
        // which must outlive the result.
        if (number && *number <= count) hosts.push_back({*number, &entry});
    }
    // The section comes in file order, so KELMAR3 written before KELMAR1 is put back into
    // ascending number here.
    std::sort(hosts.begin(), hosts.end(),
              [](const NumberedEntry& a, const NumberedEntry& b) { return a.number < b.number; });
    return hosts;
}

}  // namespace

void FormSettingsPath() {
    char buffer[kSettingsPathBufferSize];
    std::string& path = PathStorage();
    // Cleared first, so a failure below leaves the path empty and later reads and writes do
    // nothing.
    path.clear();
    if (GetCurrentDirectory(sizeof buffer, buffer) == 0) return;
    std::string formed = std::string(buffer) + std::string(kFileName);
    // The 13 bytes of the file name and the terminating zero must fit: a directory of 2066
    // characters needs 2080 bytes and passes; one of 2067 does not.
    if (formed.size() + 1 > kSettingsPathBufferSize) return;
    path = std::move(formed);
    // Runs only once a path is formed, as that path names the file whose temporaries are removed.
    RemoveDeadWritersTemporaries(path);
}

const std::string& SettingsPath() {
    return PathStorage();
}

void ResetSettingsPathForTesting() {
    PathStorage().clear();
}

std::string ReadSetting(std::string_view key, std::string_view defaultValue) {
    return GetPrivateProfileString(kSettingsSection, key, defaultValue, kSettingBufferSize,
                                   SettingsPath());
}

bool WriteSetting(std::string_view key, const std::string& value) {
    return WritePrivateProfileString(kSettingsSection, key, &value, SettingsPath()) != FALSE;
}

bool RemoveSetting(std::string_view key) {
    return WritePrivateProfileString(kSettingsSection, key, nullptr, SettingsPath()) != FALSE;
}

bool WriteFieldSetting(std::string_view key, const std::string& text) {
    return text.empty() ? RemoveSetting(key) : WriteSetting(key, text);
}

std::string HostEntryKey(int number) {
    return std::string(kHostKeyPrefix) + std::to_string(number);
}

std::vector<std::string> LoadHostEntries() {
    const SectionEntries entries = ReadSettingsSection();
    std::vector<std::string> hosts;
    for (const NumberedEntry& host : HostEntriesInRange(entries)) {
        if (!host.entry->second.empty()) hosts.push_back(host.entry->second);
    }
    return hosts;
}

bool AppendHostEntry(const std::string& text) {
    const int count = Atoi(ReadSetting(kKeyCount, "0"));
    // COUNT + 1 would overflow int here.
    if (count == INT_MAX) return false;
    const int number = count + 1;
    // Both writes are tried even when the first fails, and the result is true only when both
    // succeed. COUNT "3" writes COUNT "4" and KELMAR4.
    const bool counted = WriteSetting(kKeyCount, std::to_string(number));
    return WriteSetting(HostEntryKey(number), text) && counted;
}

bool RemoveHostEntries(const std::string& text) {
    const SectionEntries entries = ReadSettingsSection();
    std::vector<std::string> doomed;
    for (const NumberedEntry& host : HostEntriesInRange(entries)) {
        // The key is kept as the file spells it, whatever its case, so the delete names the very
        // keys found.
        if (host.entry->second == text) doomed.push_back(host.entry->first);
    }
    // With no match the file is not rewritten and the result is true.
    if (doomed.empty()) return true;
    return DeletePrivateProfileKeys(kSettingsSection, doomed, SettingsPath()) != FALSE;
}
