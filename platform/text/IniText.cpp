/*
 * Reads and edits INI text held as CP932 bytes, while names and values are handled as UTF-8.
 * ReadIniLine decodes and classifies one line. ScanIniSection finds the first header matching a
 * section (ignoring ASCII case), visits its key lines up to the next header, and records where a
 * new key would go. The lookup and edit functions build on that scan. The edits return new byte
 * strings in which every line they did not touch keeps its bytes and line end.
 */
#include "platform/text/IniText.h"

#include <algorithm>
#include <unordered_set>

#include "platform/text/Cp932.h"
#include "platform/text/Utf8.h"

namespace {

// Newline is not listed because ReadIniLine has already cut lines at it.
constexpr std::string_view kBlank = " \t\v\f\r";

// An all-blank text gives an empty view, which ClassifyLine treats as neither a section nor a key.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

// ASCII reads the same in CP932, so only other lines need the converter.
std::string DecodeLine(std::string_view raw) {
    return IsAscii(raw) ? std::string(raw) : Cp932ToUtf8(raw);
}

char ToLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return ToLowerAscii(c); });
    return lower;
}

// Fills kind, name and value from the decoded, trimmed text of a line.
void ClassifyLine(std::string_view text, IniLine& line) {
    // A line such as "[ Mail ] x" is a section named "Mail", and the text after the first ']' is
    // ignored. A '[' with no ']' falls through and may still be a key if the line has '='.
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close != std::string_view::npos) {
            line.kind = IniLineKind::kSection;
            line.name = Trim(text.substr(1, close - 1));
            return;
        }
    }
    const auto equals = text.find('=');
    // Lines without '=', or with an empty key, leave kind as it was set before this call.
    if (equals == std::string_view::npos) return;
    const auto key = Trim(text.substr(0, equals));
    if (key.empty()) return;
    line.kind = IniLineKind::kKey;
    line.name = key;
    // The value keeps any inner '=': "a = b=c" gives key "a" and value "b=c".
    line.value = Trim(text.substr(equals + 1));
}

// Tests the raw bytes, so a comment line counts as content and moves the append point past it.
bool IsBlankLine(std::string_view bytes, const IniLine& line) {
    return Trim(bytes.substr(line.begin, line.contentEnd - line.begin)).empty();
}

// Only the first matching header counts; a repeated section later in the text is never read or
// edited.
std::optional<IniLine> FindIniHeader(std::string_view bytes, std::string_view section) {
    for (std::size_t offset = 0; offset < bytes.size();) {
        IniLine line = ReadIniLine(bytes, offset);
        if (line.kind == IniLineKind::kSection && EqualsIgnoreAsciiCase(line.name, section)) {
            return line;
        }
        offset = line.next;
    }
    return std::nullopt;
}

void MarkAppendPoint(std::string_view bytes, const IniLine& line, IniSection& section) {
    section.appendAt = line.next;
    // Records whether the line lacks a line end, which happens only at the end of the text, so
    // that an insertion there must start with one.
    section.appendNeedsLineEnd = bytes[line.next - 1] != '\n';
}

// The line end new lines take: that of the text's first line, LF for none.
std::string LineEndOf(std::string_view bytes) {
    // For "a\r\nb\n", the first newline at 2 follows '\r', so CRLF is used for every inserted
    // line.
    const auto newline = bytes.find('\n');
    const bool crlf =
        newline != std::string_view::npos && newline > 0 && bytes[newline - 1] == '\r';
    return crlf ? "\r\n" : "\n";
}

// Replaces the bytes [from, to) with text; from equal to to inserts.
std::string Splice(std::string_view bytes, std::size_t from, std::size_t to,
                   std::string_view text) {
    std::string result;
    result.reserve(bytes.size() - (to - from) + text.size());
    result.append(bytes.substr(0, from)).append(text).append(bytes.substr(to));
    return result;
}

std::string AppendSection(std::string_view bytes, std::string_view section,
                          std::string_view keyLine, std::string_view eol) {
    std::string result(bytes);
    // A last line without an end gets one, so the header starts its own line; empty text gets no
    // blank line.
    if (!result.empty() && !result.ends_with('\n')) result.append(eol);
    result.append("[").append(Utf8ToCp932(section)).append("]").append(eol);
    result.append(keyLine).append(eol);
    return result;
}

bool IsTrimmedName(std::string_view name) {
    // Rejects an empty name, leading or trailing blanks, and a name whose first line is not the
    // whole name.
    return !name.empty() && Trim(name) == name && FirstLineOf(name) == name;
}

}  // namespace

IniLine ReadIniLine(std::string_view bytes, std::size_t offset) {
    IniLine line;
    // An offset past the end is clamped, so the returned line is empty and next does not move
    // backwards.
    line.begin = line.contentEnd = line.next = std::min(offset, bytes.size());
    if (offset >= bytes.size()) return line;
    const auto newline = bytes.find('\n', offset);
    line.contentEnd = newline == std::string_view::npos ? bytes.size() : newline;
    line.next = newline == std::string_view::npos ? bytes.size() : newline + 1;
    // Dropping one '\r' keeps CRLF files from putting '\r' into values. contentEnd excludes it, so
    // splices keep the line end.
    if (line.contentEnd > offset && bytes[line.contentEnd - 1] == '\r') --line.contentEnd;
    const std::string text = DecodeLine(bytes.substr(offset, line.contentEnd - offset));
    ClassifyLine(Trim(text), line);
    return line;
}

std::optional<IniSection> ScanIniSection(std::string_view bytes, std::string_view section,
                                         const IniKeyVisitor& visit) {
    const auto header = FindIniHeader(bytes, section);
    if (!header) return std::nullopt;
    IniSection found;
    MarkAppendPoint(bytes, *header, found);
    // The scan stops at the next header of any name. Blank lines do not move appendAt, so a new
    // key goes after the section's last content rather than after its trailing blank lines.
    for (std::size_t offset = header->next; offset < bytes.size();) {
        const IniLine line = ReadIniLine(bytes, offset);
        if (line.kind == IniLineKind::kSection) break;
        if (line.kind == IniLineKind::kKey) visit(line);
        if (!IsBlankLine(bytes, line)) MarkAppendPoint(bytes, line, found);
        offset = line.next;
    }
    return found;
}

std::optional<std::string> FindIniValue(std::string_view bytes, std::string_view section,
                                        std::string_view key) {
    std::optional<std::string> value;
    ScanIniSection(bytes, section, [&](const IniLine& line) {
        // The first occurrence wins, which is also the line SetIniValue replaces.
        if (!value && EqualsIgnoreAsciiCase(line.name, key)) value = line.value;
    });
    return value;
}

std::vector<std::pair<std::string, std::string>> ReadIniSection(std::string_view bytes,
                                                                std::string_view section) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::unordered_set<std::string> seen;
    ScanIniSection(bytes, section, [&](const IniLine& line) {
        // Duplicates are compared in lower ASCII case; the first one keeps its spelling and value.
        if (seen.insert(ToLowerAscii(line.name)).second) {
            entries.emplace_back(line.name, line.value);
        }
    });
    return entries;
}

bool IsStorableIniKey(std::string_view key) {
    // A name with '=' or a leading '[' would read back as a different key or as a header.
    return IsTrimmedName(key) && key.find('=') == std::string_view::npos && key.front() != '[';
}

bool IsStorableIniSection(std::string_view section) {
    // A ']' would end the header early when the text is read back.
    return IsTrimmedName(section) && section.find(']') == std::string_view::npos;
}

std::string SetIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value) {
    const std::string eol = LineEndOf(bytes);
    // Only the first line of value is stored, since a line break would start a new line in the
    // file.
    const std::string keyLine = Utf8ToCp932(key) + "=" + Utf8ToCp932(FirstLineOf(value));
    std::optional<IniLine> first;
    const auto found = ScanIniSection(bytes, section, [&](const IniLine& line) {
        if (!first && EqualsIgnoreAsciiCase(line.name, key)) first = line;
    });
    if (!found) return AppendSection(bytes, section, keyLine, eol);
    // Replaces only the content of the first matching line and keeps its line end; later
    // duplicates stay.
    if (first) return Splice(bytes, first->begin, first->contentEnd, keyLine);
    const std::string lineStart = found->appendNeedsLineEnd ? eol : "";
    // For "[s]\na=1" with no final newline, appendAt is 7 and the eol comes first, giving
    // "[s]\na=1\nk=v\n".
    return Splice(bytes, found->appendAt, found->appendAt, lineStart + keyLine + eol);
}

std::string RemoveIniKeys(std::string_view bytes, std::string_view section,
                          std::span<const std::string> keys) {
    // Keys match in lower ASCII case, so "Host" also removes "host". Every matching line in the
    // section goes, along with its line end.
    std::unordered_set<std::string> doomed;
    for (const auto& key : keys) doomed.insert(ToLowerAscii(key));
    std::string result;
    std::size_t copied = 0;
    ScanIniSection(bytes, section, [&](const IniLine& line) {
        if (!doomed.contains(ToLowerAscii(line.name))) return;
        // Lines arrive in order, so copying the gap before each doomed line and then jumping to
        // its next rebuilds the text in one pass. A missing section leaves the text unchanged.
        result.append(bytes.substr(copied, line.begin - copied));
        copied = line.next;
    });
    result.append(bytes.substr(copied));
    return result;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    // Case is folded only for A to Z; non-ASCII bytes must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ToLowerAscii(x) == ToLowerAscii(y);
           });
}
