// Profile (INI) text in code page 932: the line reader and the edits the
// profile functions make. Each line is decoded before '[', ']' or '=' is
// looked for, since CP932 trail bytes include 0x5B, 0x5C and 0x5D ("ソ" is
// 0x83 0x5C). Edits touch only the lines they change; every other byte of
// the text is kept as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class IniLineKind { kOther, kSection, kKey };

// One physical line of the text. Offsets index the CP932 bytes.
struct IniLine {
    IniLineKind kind = IniLineKind::kOther;
    std::size_t begin = 0;       // first byte of the line
    std::size_t contentEnd = 0;  // end of its text, before CR LF or LF
    std::size_t next = 0;        // first byte of the following line
    std::string name{};          // section name or key, UTF-8, trimmed
    std::string value{};         // a key's value, UTF-8, trimmed
};

// Reads the line that starts at offset: "[name]" is a section header, "key=value"
// (split at the first '=', key not empty) a key line, anything else is kept
// but means nothing. An offset at or past the end gives an empty line there.
IniLine ReadIniLine(std::string_view bytes, std::size_t offset);

// Where a new key is put into a section.
struct IniSection {
    std::size_t appendAt = 0;         // after the section's last non-blank line
    bool appendNeedsLineEnd = false;  // that line ends the text without a line end
};

using IniKeyVisitor = std::function<void(const IniLine&)>;

// Finds the first section named `section` (ASCII case ignored) and hands each
// of its key lines to visit, in text order. Later sections of the same name
// are kept but not read, as the platform does. No such section gives nullopt.
std::optional<IniSection> ScanIniSection(std::string_view bytes, std::string_view section,
                                         const IniKeyVisitor& visit);

// The value of the first line of key in the section, or nullopt.
std::optional<std::string> FindIniValue(std::string_view bytes, std::string_view section,
                                        std::string_view key);

// Every key of the section once, in text order, with the value of its first line.
std::vector<std::pair<std::string, std::string>> ReadIniSection(std::string_view bytes,
                                                                std::string_view section);

// Names that a written line reads back as: not empty, no white space at either
// end, no line break or NUL; a key holds no '=' and does not start with '[',
// a section name holds no ']'.
bool IsStorableIniKey(std::string_view key);
bool IsStorableIniSection(std::string_view section);

// The text with key set to value (UTF-8, encoded to CP932): the first line of
// the key is replaced in place, keeping its line end; a missing key goes after
// the section's last non-blank line; a missing section is added at the end.
// The value ends at its first CR, LF or NUL, so it can never add a line. New
// lines take the text's line end (that of its first line, LF for none).
// Names must be storable.
std::string SetIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value);

// The text without any line of the given keys in the section.
std::string RemoveIniKeys(std::string_view bytes, std::string_view section,
                          std::span<const std::string> keys);

// ASCII case-insensitive equality, as the platform compares section and key names.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
