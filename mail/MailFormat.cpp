#include "mail/MailFormat.h"

#include <algorithm>
#include <cstdio>

#include "mail/QuotedPrintable.h"
#include "platform/base/Clock.h"
#include "platform/text/Cp932.h"

namespace {

constexpr std::size_t kMaxLineBytes = 998;  // RFC 5322 section 2.1.1, CRLF excluded

constexpr std::string_view kWordStart = "=?Shift_JIS?Q?";
constexpr std::string_view kWordEnd = "?=";
// RFC 2047 section 2: an encoded word is at most 75 characters long.
constexpr std::size_t kWordTextMax = 75 - kWordStart.size() - kWordEnd.size();

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr long kSecondsPerDay = 24L * 60 * 60;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12), by the
// era arithmetic of H. Hinnant's days_from_civil.
long long DaysFromCivil(long long year, int month, long long day) {
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// 0 is Sunday; 1970-01-01 was a Thursday.
int Weekday(long long daysSinceEpoch) {
    const long long w = (daysSinceEpoch + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

std::string FormatZone(long offsetSeconds) {
    if (offsetSeconds <= -kSecondsPerDay || offsetSeconds >= kSecondsPerDay) return "-0000";
    const char sign = offsetSeconds < 0 ? '-' : '+';
    const long minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    char zone[8] = {};
    std::snprintf(zone, sizeof zone, "%c%02ld%02ld", sign, minutes / 60, minutes % 60);
    return zone;
}

// Bytes of the character that starts rest: 2 for a CP932 lead byte with its
// trail, else 1.
std::size_t CharacterWidth(std::string_view rest) {
    if (Cp932PrefixLength(rest, 1) == 1) return 1;
    return std::min<std::size_t>(2, rest.size());
}

// Bytes of the longest run of whole characters whose encoded text fits one word
// (at least one character, so that the subject always advances).
std::size_t WordPrefixLength(std::string_view rest) {
    std::size_t taken = 0;
    std::size_t encoded = 0;
    while (taken < rest.size()) {
        const std::size_t width = CharacterWidth(rest.substr(taken));
        const std::size_t cost = CQuotedPrintable::EncodeWordText(rest.substr(taken, width)).size();
        if (taken > 0 && encoded + cost > kWordTextMax) break;
        taken += width;
        encoded += cost;
    }
    return taken;
}

}  // namespace

std::string FormatBoundedLine(std::string_view prefix, std::string_view text,
                              std::string_view suffix) {
    const std::size_t framing = prefix.size() + suffix.size();
    const std::size_t room = kMaxLineBytes > framing ? kMaxLineBytes - framing : 0;
    std::string line(prefix);
    line += text.substr(0, Cp932PrefixLength(text, room));
    line += suffix;
    line += "\r\n";
    return line;
}

std::string FormatAddressHeader(std::string_view name, std::string_view address) {
    return FormatBoundedLine(std::string(name) + ": <", address, ">");
}

std::string FormatDateHeader(const std::tm& local) {
    // Only the names are looked up; the clamp keeps a bad month inside the table.
    const int month = std::clamp(local.tm_mon, 0, 11);
    const long long year = 1900LL + local.tm_year;
    const int weekday = Weekday(DaysFromCivil(year, month + 1, local.tm_mday));
    char line[128] = {};
    std::snprintf(line, sizeof line, "Date: %s, %02d %s %04lld %02d:%02d:%02d %s\r\n",
                  kWeekdays[weekday], local.tm_mday, kMonths[month], year, local.tm_hour,
                  local.tm_min, local.tm_sec, FormatZone(local.tm_gmtoff).c_str());
    return line;
}

std::string FormatSubjectHeader(std::string_view subject) {
    std::string header = "Subject:";
    for (std::size_t pos = 0; pos < subject.size();) {
        const std::size_t take = WordPrefixLength(subject.substr(pos));
        // Folding white space between encoded words is dropped by decoders.
        header += pos == 0 ? " " : "\r\n ";
        header += kWordStart;
        header += CQuotedPrintable::EncodeWordText(subject.substr(pos, take));
        header += kWordEnd;
        pos += take;
    }
    header += "\r\n";
    return header;
}

std::string FormatStamp(const std::tm& local) {
    return "----- Auto PINGing:" + FormatDateTime(local) + " -----\r\n\r\n";
}

std::string DotStuff(std::string lines) {
    const bool leading = !lines.empty() && lines.front() == '.';
    if (!leading && lines.find("\r\n.") == std::string::npos) return lines;
    std::string out;
    out.reserve(lines.size() + 1);  // one dot at least
    if (leading) out += '.';
    std::size_t from = 0;
    for (std::size_t at = lines.find("\r\n."); at != std::string::npos;
         at = lines.find("\r\n.", at + 2)) {
        out.append(lines, from, at + 2 - from);
        out += '.';
        from = at + 2;
    }
    out.append(lines, from);
    return out;
}
