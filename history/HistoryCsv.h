// The history as CSV for a report (RFC 4180, CRLF line ends), in UTF-8 with
// a byte order mark so that spreadsheet programs read the Japanese as UTF-8.
// Times are local with their offset from UTC (ISO 8601,
// "2026-12-13T10:07:02+09:00"), so a row says its instant whatever the
// reader's zone and across a change of daylight saving time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/HistoryRecords.h"

class CHistoryDatabase;

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The field as CSV: quoted, with its quotes doubled, when it holds a comma,
// a quote, a line break, or space at either end; as it is otherwise.
std::string CsvField(std::string_view text);

// utcSeconds as local time with its offset: "2026-12-13T10:07:02+09:00".
std::string FormatIso8601Local(std::int64_t utcSeconds);

// The header and one line of each probe, each ended by CRLF.
std::string CsvProbeHeader();
std::string CsvProbeLine(const ProbeRecord& probe);
// The header and one line of each hour's sums.
std::string CsvHourHeader();
std::string CsvHourLine(const std::string& host, std::int64_t hour, const ProbeTotals& totals);

// Writes the probes (or, hourly, the hours' sums) of the hosts in
// [from, to) to path, whole or not at all. False (errno in *error, 0 for a
// read failure) when it failed.
bool ExportHistoryCsv(CHistoryDatabase& db, const std::vector<std::int64_t>& hosts,
                      std::int64_t from, std::int64_t to, bool hourly, const std::string& path,
                      int* error = nullptr);
