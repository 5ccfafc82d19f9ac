/*
 * Turns probe records or hourly totals into CSV rows and writes them through an atomic file, so
 * the target holds either the whole export or nothing. ExportHistoryCsv opens the file and starts
 * a chunk with the byte order mark and the header. It then lets the database visit each row, and
 * each visit appends one formatted line. Once the chunk reaches kCsvChunkBytes it is appended to
 * the file and emptied. The last chunk is written and the file committed only when both the
 * reading and every write succeeded; otherwise the file is aborted.
 */
#include "history/HistoryCsv.h"

#include <cstdio>
#include <cstdlib>

#include "history/HistoryDatabase.h"
#include "platform/base/UtcTime.h"
#include "platform/store/Files.h"

namespace {

// Rows gathered before each write to the file.
constexpr std::size_t kCsvChunkBytes = std::size_t{256} * 1024;

std::string Decimal(double value) {
    char text[64] = {};
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Only the scheduled and selection kinds get their own labels; every other value, including
// numbers outside the enum, prints as "PING".
const char* KindName(ProbeKind kind) {
    switch (kind) {
        case ProbeKind::kScheduled:
            return "定期";
        case ProbeKind::kSelection:
            return "選択";
        default:
            return "PING";
    }
}

// Fields are joined as they are given, so free text must already have passed through CsvField;
// numbers and the fixed labels need no quoting.
std::string Join(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += fields[i];
    }
    return line + "\r\n";
}

}  // namespace

// For example, a,"b" becomes "a,""b""" and " x" becomes " x" in quotes, while plain text and the
// empty string are returned unchanged.
std::string CsvField(std::string_view text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + "\"";
}

// tm_gmtoff is in seconds; its absolute value is split into hours and minutes and the sign is
// printed separately. For example, -12600 gives 210 minutes and "-03:30". Seconds beyond whole
// minutes are dropped.
std::string FormatIso8601Local(std::int64_t utcSeconds) {
    const std::tm local = LocalTimeOf(utcSeconds);
    const long offset = local.tm_gmtoff;
    const long minutes = std::labs(offset) / 60;
    char text[64] = {};
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::string CsvProbeHeader() {
    return Join({"時刻", "ホスト", "アドレス", "IP", "種類", "送信", "受信", "最小(ms)", "平均(ms)",
                 "最大(ms)", "TTL", "エラー"});
}

// The three round-trip columns stay empty when no reply came back. TTL stays empty for a negative
// hop limit, and the error column stays empty unless the probe failed. A family of 6 prints IPv6;
// any other value prints IPv4.
std::string CsvProbeLine(const ProbeRecord& probe) {
    const bool answered = probe.received > 0;
    return Join(
        {FormatIso8601Local(probe.time), CsvField(probe.host), CsvField(probe.address),
         probe.family == 6 ? "IPv6" : "IPv4", KindName(probe.kind), std::to_string(probe.sent),
         std::to_string(probe.received), answered ? std::to_string(probe.rttMinMs) : "",
         answered ? Decimal(probe.rttAvgMs) : "", answered ? std::to_string(probe.rttMaxMs) : "",
         probe.hopLimit >= 0 ? std::to_string(probe.hopLimit) : "",
         CsvField(probe.failed ? probe.failureLine : "")});
}

std::string CsvHourHeader() {
    return Join({"時刻", "ホスト", "確認", "失敗", "送信", "受信", "稼働率(%)", "最小(ms)",
                 "平均(ms)", "最大(ms)"});
}

// Availability, mean, minimum and maximum are each left empty when the totals hold no value for
// them.
std::string CsvHourLine(const std::string& host, std::int64_t hour, const ProbeTotals& totals) {
    const auto availability = totals.AvailabilityPercent();
    const auto mean = totals.RttMeanMs();
    return Join({FormatIso8601Local(hour), CsvField(host), std::to_string(totals.probes),
                 std::to_string(totals.failed), std::to_string(totals.sent),
                 std::to_string(totals.received), availability ? Decimal(*availability) : "",
                 totals.rttMinMs ? std::to_string(*totals.rttMinMs) : "",
                 mean ? Decimal(*mean) : "",
                 totals.rttMaxMs ? std::to_string(*totals.rttMaxMs) : ""});
}

// A failed Open reports file.Error() at once; nothing has been written at that point.
bool ExportHistoryCsv(CHistoryDatabase& db, const std::vector<std::int64_t>& hosts,
                      std::int64_t from, std::int64_t to, bool hourly, const std::string& path,
                      int* error) {
    CAtomicFile file;
    if (!file.Open(path)) {
        if (error) *error = file.Error();
        return false;
    }
    // The BOM goes first in the first chunk, so it becomes the file's first bytes.
    std::string chunk(kUtf8Bom);
    chunk += hourly ? CsvHourHeader() : CsvProbeHeader();
    bool written = true;
    // Writes the chunk only once it has grown to the threshold. A false result from the write is
    // returned to the visit, which stops the database's iteration.
    const auto flushIfFull = [&] {
        if (chunk.size() < kCsvChunkBytes) return true;
        written = file.Append(chunk);
        chunk.clear();
        return written;
    };
    // A visitor that returns false makes ForEach report success, so read stays true; the written
    // flag is what then keeps the file from being committed.
    const bool read = hourly ? db.ForEachRollup(hosts, from, to,
                                                [&](const std::string& host, std::int64_t hour,
                                                    const ProbeTotals& totals) {
                                                    chunk += CsvHourLine(host, hour, totals);
                                                    return flushIfFull();
                                                })
                             : db.ForEachProbe(hosts, from, to, [&](const ProbeRecord& probe) {
                                   chunk += CsvProbeLine(probe);
                                   return flushIfFull();
                               });
    // The remaining chunk, which may be only the BOM and the header, is appended only after a
    // complete read.
    if (read && written) written = file.Append(chunk);
    if (read && written && file.Commit(kModeOfNewFile, true)) return true;
    // A read failure reports 0, because the file holds no error for it; any other failure reports
    // the file's error.
    if (error) *error = read ? file.Error() : 0;
    file.Abort();
    return false;
}
