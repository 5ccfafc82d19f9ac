/*
 * Maps the Win32 profile calls onto the INI text helpers and the profile file layer. Reads search
 * whatever ReadableBytes yields, so a missing or unreadable file leaves the default, and each
 * value is cut to the caller's buffer. Writes hand an edit to RewriteProfile, which reads the
 * whole file, applies the edit and replaces the file only when the bytes changed.
 */
#include "platform/text/Profile.h"

#include <unistd.h>

#include <cstring>

#include "platform/text/Cp932.h"
#include "platform/text/IniText.h"
#include "platform/text/ProfileFile.h"

namespace {

// A buffer of bufferSize bytes keeps bufferSize - 1 of them for the text.
std::string CutToBuffer(std::string_view utf8, std::size_t bufferSize) {
    // Keeps bufferSize - 1 from wrapping around: a zero-sized buffer holds no text at all.
    if (bufferSize == 0) return {};
    return CutToCp932Bytes(utf8, bufferSize - 1);
}

// The bytes the profile functions read: nothing for a missing or unreadable
// file; the whole lines that fit the limit for an over-long one.
std::string ReadableBytes(const std::string& path) {
    if (path.empty()) return {};
    return ReadProfileFile(path).bytes;
}

bool IsRewritable(const ProfileFileContents& file) {
    // A missing file counts, so an edit applied to its empty text creates the file.
    return file.state == ProfileFileState::kRead || file.state == ProfileFileState::kMissing;
}

template <typename Edit>
BOOL RewriteProfile(const std::string& path, Edit edit) {
    if (path.empty()) return FALSE;
    const ProfileFileContents file = ReadProfileFile(path);
    // A file read in part, or not at all, would lose what was not read.
    if (!IsRewritable(file)) return FALSE;
    const std::string updated = edit(file.bytes);
    // Unchanged bytes skip the write, so removing a key from a missing file creates no empty file.
    if (updated == file.bytes) return TRUE;
    return ReplaceProfileFile(path, updated) ? TRUE : FALSE;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize,
                                    const std::string& path) {
    const auto value = FindIniValue(ReadableBytes(path), section, key);
    // Example: with bufferSize 4, at most 3 bytes of either the found value or the default come
    // back.
    return CutToBuffer(value ? *value : defaultValue, bufferSize);
}

std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(std::string_view section,
                                                                          std::size_t bufferSize,
                                                                          const std::string& path) {
    auto entries = ReadIniSection(ReadableBytes(path), section);
    for (auto& entry : entries) entry.second = CutToBuffer(entry.second, bufferSize);
    return entries;
}

BOOL WritePrivateProfileString(std::string_view section, std::string_view key,
                               const std::string* value, const std::string& path) {
    // Checked before any read, so a name that could not read back fails without touching the file.
    if (!IsStorableIniSection(section) || !IsStorableIniKey(key)) return FALSE;
    return RewriteProfile(path, [&](std::string_view bytes) {
        const std::string keys[] = {std::string(key)};
        if (value == nullptr) return RemoveIniKeys(bytes, section, keys);
        return SetIniValue(bytes, section, key, *value);
    });
}

BOOL DeletePrivateProfileKeys(std::string_view section, std::span<const std::string> keys,
                              const std::string& path) {
    return RewriteProfile(
        path, [&](std::string_view bytes) { return RemoveIniKeys(bytes, section, keys); });
}

DWORD GetCurrentDirectory(DWORD bufferLength, char* buffer) {
    // getcwd fails when the path and its zero do not fit; the returned length leaves out the zero.
    if (getcwd(buffer, bufferLength) == nullptr) return 0;
    return static_cast<DWORD>(std::strlen(buffer));
}
